// Running independent pieces of work on several threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace kelvarn {

// The number of processors this process may run on (at least 1).
unsigned usableProcessors();

// Runs `work(i)` for every i in [0, count) on up to `threads` threads, the
// calling one included; each i runs once, on any of them. Every i runs even
// when some fail; then the error of the lowest i is raised.
template <class Work>
void parallelFor(std::size_t count, unsigned threads, Work&& work) {
  std::vector<std::exception_ptr> errors(count);
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        work(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  const std::size_t workers = std::min<std::size_t>(std::max(1u, threads), count);
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(run);
  run();
  for (auto& t : pool) t.join();
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace kelvarn
