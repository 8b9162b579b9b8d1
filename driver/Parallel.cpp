// The processors a run may use.
#include "driver/Parallel.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kelvarn {

unsigned usableProcessors() {
#if defined(__linux__) && defined(CPU_COUNT)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kelvarn
