// Running work on several threads: every index once, the lowest error raised.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Parallel.hpp"

namespace kelvarn {
namespace {

// Runs every pairing of 1, 3 and 16 threads with 0, 1 and 1000 indices, so counts of zero and one,
// which fall below the thread count, are covered too.
TEST(Parallel, EveryIndexRunsOnceOnAnyNumberOfThreads) {
  for (const unsigned threads : {1u, 3u, 16u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
      // Each index gets its own atomic counter because several threads increment them at once; a
      // count of two or more for any index shows it ran twice.
      std::vector<std::atomic<int>> runs(count);
      parallelFor(count, threads, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << i << " of " << count << ", " << threads;
    }
  }
}

TEST(Parallel, TheErrorOfTheLowestIndexIsRaisedAfterEveryIndexRan) {
  for (const unsigned threads : {1u, 4u}) {
    std::atomic<int> ran{0};
    try {
      parallelFor(100, threads, [&](std::size_t i) {
        ++ran;
        // Indices 29, 59 and 89 throw; with four threads a later one may throw first, yet only
        // "index 29" may surface, and all 100 indices must still run.
        if (i % 30 == 29) throw std::runtime_error("index " + std::to_string(i));
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "index 29") << threads;
    }
    EXPECT_EQ(ran, 100) << threads;
  }
}

}  // namespace
}  // namespace kelvarn
