// End to end: values nested far deeper than the C stack could recurse print
// in full, on the main thread and on a thread with a small stack, plainly,
// under the address and undefined-behaviour sanitizers (a tenth as deep)
// and in a 32-bit build; a value that holds itself ends the process with a
// message.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/text/e2e/";
const char* kPassed = "deep user: all checks passed";

class ShowDeep : public LibraryBuild {
 protected:
  // Links deep_user.c with `cflags` and runs it on an 8 MB stack with the
  // depths divided by `divide`.
  void expectRuns(const std::string& cflags, const std::string& divide) {
    auto built = link(kE2eDir + "deep_user.c", cflags);
    ASSERT_EQ(built.status, 0) << built.out;
    auto run = shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./user " + divide, dir);
    EXPECT_EQ(run.status, 0) << cflags << "\n" << run.out;
    EXPECT_NE(run.out.find(kPassed), std::string::npos) << cflags << "\n" << run.out;
  }
};

TEST_F(ShowDeep, DeepValuesPrintWithoutGrowingTheStack) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  ASSERT_NO_FATAL_FAILURE(expectRuns("", "1"));
  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  ASSERT_NO_FATAL_FAILURE(expectRuns(kSanitizeFlags, "10"));
}

TEST_F(ShowDeep, DeepValuesPrintInA32BitBuild) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv"));
  expectPasses32(kE2eDir + "deep_user.c", kPassed);
}

// Under -w the printers and their steps are weak wrappers; the walk goes
// through them alike.
TEST_F(ShowDeep, WeakNamingPrintsTheSame) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep.kv", {"-w"}));
  ASSERT_NO_FATAL_FAILURE(make());
  ASSERT_NO_FATAL_FAILURE(expectRuns("", "10"));
}

}  // namespace
}  // namespace kelvarn
