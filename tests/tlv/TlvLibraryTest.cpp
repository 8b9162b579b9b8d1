// End to end: compile a definition file with every kind of record, build the
// library with its Makefile, and run a program that encodes values to TLV
// records, checks their bytes, decodes them back and feeds the decoders
// truncated and damaged records in buffers of exactly their size; plainly,
// under the address and undefined-behaviour sanitizers, and as a 32-bit
// build whose records must equal the native build's byte for byte.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;
using testing::shellQuote;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/tlv/e2e/";
const std::string kProgram = kE2eDir + "tlv_user.c";
const std::string kPassed = "tlv user: all checks passed";

TEST_F(LibraryBuild, RecordsRoundTripAndDamagedRecordsStayInBounds) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  auto plain = linkAndRun(kProgram, "");
  EXPECT_EQ(plain.status, 0) << plain.output;
  EXPECT_NE(plain.output.find(kPassed), std::string::npos) << plain.output;

  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun(kProgram, kSanitizeFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.output;
  EXPECT_NE(sanitized.output.find(kPassed), std::string::npos) << sanitized.output;
}

// Under weak naming every codec forwards to its "orig" twin; the records are
// the same.
TEST_F(LibraryBuild, WeakNamedCodecsRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv", {"-w"}));
  ASSERT_NO_FATAL_FAILURE(make());
  auto run = linkAndRun(kProgram, "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(kPassed), std::string::npos) << run.output;
}

// int32 and uint32 are "long" in C, 8 bytes on 64-bit targets and 4 on
// 32-bit ones; their records are 4 bytes on both.
TEST_F(LibraryBuild, ThirtyTwoBitBuildWritesTheSameRecords) {
  if (shell("printf 'int main(void){return 0;}' > m32.c && cc -m32 -o m32 m32.c", dir).status != 0)
    GTEST_SKIP() << "no 32-bit C toolchain";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  auto native = linkAndRun(kProgram, "");
  ASSERT_EQ(native.status, 0) << native.output;
  auto nativeDump = shell("./user dump", dir);
  ASSERT_EQ(nativeDump.status, 0) << nativeDump.output;

  ASSERT_NO_FATAL_FAILURE(make("-m32 -O -g -Wall -Wextra"));
  auto built = shell(
      "cc -m32 -std=c11 -Wall -Wextra -Werror -I lib -I " + shellQuote(testing::kSupportDir) + " -o user32 " + shellQuote(kProgram) + " lib/generated.a", dir);
  ASSERT_EQ(built.status, 0) << built.output;
  const std::string runner = "sh " + shellQuote(std::string(KELVARN_SOURCE_DIR) + "/tests/memory/run_or_skip.sh");
  auto run = shell(runner + " ./user32", dir);
  if (run.status == 77) GTEST_SKIP() << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(kPassed), std::string::npos) << run.output;

  auto dump = shell(runner + " ./user32 dump 2>/dev/null", dir);
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output, nativeDump.output);
}

}  // namespace
}  // namespace kelvarn
