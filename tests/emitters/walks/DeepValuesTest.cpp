// End to end: the methods that walk a value (show, read, the TLV codec,
// isequal) on values nested far deeper than the C stack could recurse, one
// table of method x shape x depth x stack in e2e/deep_user.c, with the
// depths where plain calls hand over to the walks, hostile records as deep
// and values that hold themselves. Run plainly, under the address and
// undefined-behaviour sanitizers (a tenth as deep), as a 32-bit build and
// under weak naming (a tenth as deep).
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/walks/e2e/";
const std::string kProgram = kE2eDir + "deep_user.c";
const char* kPassed = "deep user: all checks passed";

class DeepValues : public LibraryBuild {
 protected:
  // Builds the library and the program with `cflags` and runs the program
  // on an 8 MB stack with the depths divided by `divide`.
  void expectRuns(const std::string& cflags, const std::string& divide) {
    ASSERT_NO_FATAL_FAILURE(make(cflags));
    auto built = link(kProgram, cflags);
    ASSERT_EQ(built.status, 0) << built.out;
    auto run = shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./user " + divide, dir);
    EXPECT_EQ(run.status, 0) << cflags << "\n" << run.out;
    EXPECT_NE(run.out.find(kPassed), std::string::npos) << cflags << "\n" << run.out;
  }
};

TEST_F(DeepValues, WalkWithoutGrowingTheStack) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv"));
  expectRuns("-O2 -pthread", "1");
}

TEST_F(DeepValues, WalkWithoutGrowingTheStackUnderSanitizers) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv"));
  expectRuns(std::string(kSanitizeFlags) + " -pthread", "10");
}

TEST_F(DeepValues, WalkInA32BitBuild) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv"));
  expectPasses32(kProgram, kPassed, "-m32 -O2 -g -Wall -Wextra", "-m32 -pthread");
}

// Under -w the methods and their steps are weak wrappers; the walks go
// through them alike.
TEST_F(DeepValues, WalkTheSameUnderWeakNaming) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv", {"-w"}));
  expectRuns("", "10");
}

// Values that hold themselves through a long turn (a list of many leaves,
// through fields, lists, lists of lists, the value at the start, middle or
// end of its list) stop show, tlvencode and isequal with their message
// within a bounded address space and time, where their finite twins walk
// to their end. Plainly and under the sanitizers.
TEST_F(DeepValues, ValuesHoldingThemselvesThroughLongTurnsStopSoon) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "turns.kv"));
  expectPassesPlainAndSanitized(kE2eDir + "turns_user.c", "turns user: all checks passed");
}

}  // namespace
}  // namespace kelvarn
