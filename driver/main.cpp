// The kelvarn program: runs the driver on the process arguments.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver/Compile.hpp"

namespace {

// The C library's allocator backs its memory with huge pages when told so by
// a tunable, which it reads only as the program starts; a large run spends a
// good part of its time on page faults otherwise (on 100,000 types about a
// sixth). So the program starts itself once more with the tunable added,
// unless the environment names it already (the user's choice stands) or the
// restart cannot be made (the run then goes on as it is).
void restartWithHugePages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
  constexpr const char* kTunable = "glibc.malloc.hugetlb";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, kTunable)) return;
  const std::string before = tunables ? tunables : "";
  const std::string value = (before.empty() ? "" : before + ":") + kTunable + "=1";
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  if (tunables)
    ::setenv("GLIBC_TUNABLES", before.c_str(), 1);
  else
    ::unsetenv("GLIBC_TUNABLES");
#else
  (void)argv;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  restartWithHugePages(argv);
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv, argv + argc);
  kelvarn::keepRunMemoryToTheEnd();
  const int status = kelvarn::runMain(args, std::cout, std::cerr);
  std::cout.flush();
  if (std::cout.fail()) {
    std::cerr << "kelvarn: error writing standard output\n";
    return 1;
  }
  return status;
}
