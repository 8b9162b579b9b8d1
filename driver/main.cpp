// The kelvarn program: runs the driver on the process arguments.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver/Compile.hpp"

namespace {

// The C library's allocator reads its tunables only as the program starts,
// so the program starts itself once more with these added, unless the
// environment names the first already (the restart is done, or the user
// chose; a tunable the environment names keeps its value) or the restart
// cannot be made (the run then goes on as it is):
// - huge pages behind the allocator's memory: a large run spends a good
//   part of its time on page faults otherwise (on 100,000 types about a
//   sixth);
// - the heaps of the threads' arenas made writable whole when they are
//   mapped (64 MiB each) rather than page range by page range, each step
//   a call that stops every other thread's page faults, and kept as they
//   grew: on 10,000 types that leaves 2,000 page faults of 49,000 and a
//   quarter of the time on several processors. (Blocks of 128 KiB and more
//   are still mapped on their own: taking those up to 32 MiB from the heaps
//   too made 100,000 types slower.)
// - no fast bins: small blocks that a thread frees beyond its own cache go
//   back to their heap at once, merged with their free neighbours. With fast
//   bins, every larger request on the main heap first merged all the blocks
//   piled up there (the other threads free much of what the main thread's
//   pieces took): on 100,000 types nearly a second of the main thread's
//   time, on 10,000 types a thirtieth of that.
void restartWithTunedAllocator(char** argv) {
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
  struct Tunable {
    const char* name;
    const char* value;
  };
  constexpr Tunable kTunables[] = {
      {"glibc.malloc.hugetlb", "1"},
      {"glibc.malloc.top_pad", "67108864"},
      {"glibc.malloc.trim_threshold", "67108864"},
      {"glibc.malloc.mxfast", "0"},
  };
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, kTunables[0].name)) return;
  const std::string before = tunables ? tunables : "";
  std::string value = before;
  for (const Tunable& t : kTunables) {
    if (std::strstr(before.c_str(), t.name)) continue;
    if (!value.empty()) value += ':';
    value += t.name;
    value += '=';
    value += t.value;
  }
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
  restartWithTunedAllocator(argv);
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
