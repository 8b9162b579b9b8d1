// Writes the generated QLstring.h and QLstring.c into the directory given as
// the only argument, for the C test programs to compile.
#include <fstream>
#include <iostream>

#include "tests/emitters/runtime/string/StringFiles.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <directory>\n";
    return 1;
  }
  for (const auto& [name, text] : kelvarn::stringtest::stringFiles()) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    out << text;
    if (!out) {
      std::cerr << "cannot write " << name << "\n";
      return 1;
    }
  }
  return 0;
}
