// End to end: absent values encode to the records that stand for them, the
// appending encoders and printers nest without walking what they wrote, and
// a record that no length word can describe ends the process instead of
// being written with a wrapped length; plainly, under the address and
// undefined-behaviour sanitizers, and as a 32-bit build.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;
using testing::shellQuote;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/encode/e2e/";
const std::string kPassed = "encode user: all checks passed";

TEST_F(LibraryBuild, AbsentValuesEncodeAndRecordsNestAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "encode.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  auto plain = linkAndRun(kE2eDir + "encode_user.c", "");
  EXPECT_EQ(plain.status, 0) << plain.output;
  EXPECT_NE(plain.output.find(kPassed), std::string::npos) << plain.output;

  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun(kE2eDir + "encode_user.c", kSanitizeFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.output;
  EXPECT_NE(sanitized.output.find(kPassed), std::string::npos) << sanitized.output;
}

TEST_F(LibraryBuild, AbsentValuesEncodeInThirtyTwoBitBuilds) {
  if (shell("printf 'int main(void){return 0;}' > m32.c && cc -m32 -o m32 m32.c", dir).status != 0)
    GTEST_SKIP() << "no 32-bit C toolchain";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "encode.kv"));
  ASSERT_NO_FATAL_FAILURE(make("-m32 -O -g -Wall -Wextra"));
  auto built = shell("cc -m32 -std=c11 -Wall -Wextra -Werror -I lib -I " + shellQuote(testing::kSupportDir) +
                         " -o user32 " + shellQuote(kE2eDir + "encode_user.c") + " lib/generated.a",
                     dir);
  ASSERT_EQ(built.status, 0) << built.output;
  const std::string runner = "sh " + shellQuote(std::string(KELVARN_SOURCE_DIR) + "/tests/memory/run_or_skip.sh");
  auto run = shell(runner + " ./user32", dir);
  if (run.status == 77) GTEST_SKIP() << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(kPassed), std::string::npos) << run.output;
}

// Under weak naming the program replaces Pair's appending encoder with one
// that reports a huge count: the container's length word takes 4 + count up
// to 0xFFFFFFFF and aborts one byte past it.
TEST_F(LibraryBuild, LengthPastFourGibAborts) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "encode.kv", {"-w"}));
  ASSERT_NO_FATAL_FAILURE(make());
  auto built = shell("cc -std=c11 -Wall -Wextra -Werror -I lib -o override " +
                         shellQuote(kE2eDir + "length_override.c") + " lib/generated.a",
                     dir);
  ASSERT_EQ(built.status, 0) << built.output;

  auto fits = shell("./override FFFFFFFB", dir);
  EXPECT_EQ(fits.status, 0) << fits.output;
  EXPECT_EQ(fits.output, "FF FF FF FF count FFFFFFFF\n");

  // abort() shows as status 134 through the shell; no length word is printed.
  auto past = shell("./override FFFFFFFC", dir);
  EXPECT_EQ(past.status, 134) << past.output;
  EXPECT_EQ(past.output.find("count"), std::string::npos) << past.output;
}

}  // namespace
}  // namespace kelvarn
