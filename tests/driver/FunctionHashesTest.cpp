// The table of function hashes that lets a run without clashes skip the
// recording pass: a key or name seen again with the same parts passes, with
// other parts it is a clash, however the table has grown and wherever a
// text's probe wraps around.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/GeneratedFunctions.hpp"

namespace kelvarn {
namespace {

TEST(FunctionHashes, ATextSeenAgainClashesOnlyWithOtherPartsAfterGrowing) {
  // Sized for few, filled with many: every shard grows several times.
  FunctionHashes seen(16);
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> texts(200000);
  for (auto& t : texts) t = random();
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(seen.add(FunctionHashes::kKey, texts[i], i)) << i;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(seen.add(FunctionHashes::kKey, texts[i], i)) << i;
    ASSERT_FALSE(seen.add(FunctionHashes::kKey, texts[i], i + 1)) << i;
  }
  // Keys and names are apart: a name with a key's hash is new.
  EXPECT_TRUE(seen.add(FunctionHashes::kName, texts[0], 99));
}

TEST(FunctionHashes, TextsAtTheEndOfAShardWrapAroundAndHashZeroIsKept) {
  FunctionHashes seen;
  // Below the shard's bits all ones: the shard's last slot, then its first.
  const std::uint64_t last = 0x03FFFFFFFFFFFFF0ull;
  for (std::uint64_t k = 0; k < 4; ++k) ASSERT_TRUE(seen.add(FunctionHashes::kKey, last + k, k));
  for (std::uint64_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(seen.add(FunctionHashes::kKey, last + k, k)) << k;
    EXPECT_FALSE(seen.add(FunctionHashes::kKey, last + k, k + 10)) << k;
  }
  EXPECT_TRUE(seen.add(FunctionHashes::kKey, 0, 5));
  EXPECT_FALSE(seen.add(FunctionHashes::kKey, 0, 6));
}

}  // namespace
}  // namespace kelvarn
