// End to end: compile a definition file with every kind of record, build the
// library with its Makefile, and run a program that encodes values to TLV
// records, checks their bytes and decodes them back, and one that feeds the
// decoders malformed, cut, mutated and deeply nested records in buffers of
// exactly their size; plainly, under the address and undefined-behaviour
// sanitizers, and as a 32-bit build whose records must equal the native
// build's byte for byte.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/tlv/e2e/";
const std::string kProgram = kE2eDir + "tlv_user.c";
const std::string kPassed = "tlv user: all checks passed";
const std::string kHostile = kE2eDir + "tlv_hostile.c";
const std::string kHostilePassed = "tlv hostile: all checks passed";
// A depth limit that a program sets for records from outside.
const std::string kLimit = "-DTLV_DECODE_MAX_DEPTH=2000";

TEST_F(LibraryBuild, RecordsRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  expectPassesPlainAndSanitized(kProgram, kPassed);
}

// Malformed records of every kind, cuts and mutations of valid ones, and
// nesting to the depth limit and far past it: refused or decoded whole, and
// never a read outside the record, under both sanitizers.
TEST_F(LibraryBuild, HostileRecordsAreRefusedInsideTheirBuffers) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun(kHostile, kSanitizeFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.out;
  EXPECT_NE(sanitized.out.find(kHostilePassed), std::string::npos) << sanitized.out;

  ASSERT_NO_FATAL_FAILURE(make());
  auto plain = linkAndRun(kHostile, "");
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_NE(plain.out.find(kHostilePassed), std::string::npos) << plain.out;
}

// A library built with a depth limit of its own refuses records nested one
// level deeper than it, and accepts those as deep, also unoptimised under
// the sanitizers.
TEST_F(LibraryBuild, ADepthLimitOfTheBuildRefusesDeeperRecords) {
  const std::string flags = "-O0 -g -fsanitize=address,undefined -fno-sanitize-recover=all " + kLimit;
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  ASSERT_NO_FATAL_FAILURE(make(flags));
  auto built = link(kHostile, flags, "deep");
  ASSERT_EQ(built.status, 0) << built.out;
  auto run = shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./deep deep", dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kHostilePassed), std::string::npos) << run.out;
}

// Values nested as deep as the decoders of a library built with a depth
// limit accept print, read back, compare and encode; one level deeper the
// reader and the decoder both refuse them; a long list holds the same. On
// the default 8 MB stack, plainly and unoptimised under the sanitizers.
TEST_F(LibraryBuild, EntryPointsAgreeOnTheirLimits) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  for (const std::string& flags :
       {"-O2 " + kLimit, "-O0 -g -fsanitize=address,undefined -fno-sanitize-recover=all " + kLimit}) {
    ASSERT_NO_FATAL_FAILURE(make(flags));
    auto built = link(kE2eDir + "limits_user.c", flags, "limits");
    ASSERT_EQ(built.status, 0) << built.out;
    auto run = shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./limits", dir);
    EXPECT_EQ(run.status, 0) << flags << "\n" << run.out;
    EXPECT_NE(run.out.find("limits user: all checks passed"), std::string::npos) << flags << "\n" << run.out;
  }
}

// Under weak naming every codec forwards to its "orig" twin; the records and
// the refusals are the same.
TEST_F(LibraryBuild, WeakNamedCodecsRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv", {"-w"}));
  ASSERT_NO_FATAL_FAILURE(make());
  auto run = linkAndRun(kProgram, "");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kPassed), std::string::npos) << run.out;
  auto hostile = linkAndRun(kHostile, "");
  EXPECT_EQ(hostile.status, 0) << hostile.out;
  EXPECT_NE(hostile.out.find(kHostilePassed), std::string::npos) << hostile.out;
}

// int32 and uint32 are "long" in C, 8 bytes on 64-bit targets and 4 on
// 32-bit ones; their records are 4 bytes on both.
TEST_F(LibraryBuild, ThirtyTwoBitBuildWritesTheSameRecords) {
  if (!has32BitToolchain()) GTEST_SKIP() << "no 32-bit C toolchain";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  auto native = linkAndRun(kProgram, "");
  ASSERT_EQ(native.status, 0) << native.out;
  auto nativeDump = shell("./user dump", dir);
  ASSERT_EQ(nativeDump.status, 0) << nativeDump.out;

  ASSERT_NO_FATAL_FAILURE(make("-m32 -O -g -Wall -Wextra"));
  auto built = link(kProgram, "-m32", "user32");
  ASSERT_EQ(built.status, 0) << built.out;
  auto run = run32("./user32");
  if (run.status == 77) GTEST_SKIP() << run.out;
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kPassed), std::string::npos) << run.out;

  auto dump = run32("./user32 dump 2>/dev/null");
  EXPECT_EQ(dump.status, 0) << dump.out;
  EXPECT_EQ(dump.out, nativeDump.out);
}

// Where unsigned long is 32 bits wide, lengths near 2^32 and sums that wrap
// 32 bits are refused as well; plainly and under the undefined-behaviour
// sanitizer (AddressSanitizer does not run under qemu-i386).
TEST_F(LibraryBuild, ThirtyTwoBitBuildRefusesHostileRecords) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "codec.kv"));
  for (const std::string flags : {"-m32 -O -g", "-m32 -O1 -g -fsanitize=undefined -fno-sanitize-recover=all"}) {
    ASSERT_NO_FATAL_FAILURE(expectPasses32(kHostile, kHostilePassed, flags, flags));
    if (IsSkipped()) return;
  }
}

}  // namespace
}  // namespace kelvarn
