// The kelvarn program: runs the driver on the process arguments.
#include <iostream>
#include <string>
#include <vector>

#include "driver/Compile.hpp"
#include "driver/Output.hpp"

int main(int argc, char** argv) {
  // Installed first, before any thread starts, as removeTemporariesOnSignals requires.
  kelvarn::removeTemporariesOnSignals();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv, argv + argc);
  kelvarn::keepRunMemoryToTheEnd();
  const int status = kelvarn::runMain(args, std::cout, std::cerr);
  // Flushed here so that a failed write to standard output ends the run with status 1, whatever
  // runMain returned.
  std::cout.flush();
  if (std::cout.fail()) {
    std::cerr << "kelvarn: error writing standard output\n";
    return 1;
  }
  return status;
}
