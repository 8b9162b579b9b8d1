// End to end: the readers of a generated library on integers at their
// limits, on long and deep texts with an 8 MB stack, and on random values
// printed and read back; each plainly and under the address and
// undefined-behaviour sanitizers (the integer limits also as a 32-bit
// build where one can be run).
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/text/e2e/";

class ReadLibrary : public LibraryBuild {
 protected:
  // Builds `program` against the library (with `cflags`) and runs it with
  // `arguments` on a stack of 8 MB.
  testing::RunResult runOn8MbStack(const std::string& program, const std::string& cflags,
                                   const std::string& arguments) {
    auto built = link(kE2eDir + program, cflags);
    EXPECT_EQ(built.status, 0) << built.out;
    if (built.status != 0) return built;
    return shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./user " + arguments, dir);
  }
};

// The programs and what each prints when all its checks hold:
// - integers at and just past both limits of every width, alone, in a list
//   and as a field: the value, or a failure where the number begins;
// - a million list elements read whole; 100,000 nested parentheses, tagged
//   values and brackets fail inside the text instead of overflowing the
//   stack;
// - random values with every field kind print, read back, compare equal
//   and print the same text.
struct Program {
  const char* source;
  const char* passed;
};
constexpr Program kPrograms[] = {
    {"ranges_user.c", "ranges user: all checks passed"},
    {"stress_user.c", "stress user: all checks passed"},
    {"roundtrip_user.c", "roundtrip user: 3000 values checked"},
};

TEST_F(ReadLibrary, ReadersHoldPlainAndSanitized) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "rich.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  for (const auto& p : kPrograms) {
    auto run = runOn8MbStack(p.source, "", "");
    EXPECT_EQ(run.status, 0) << p.source << ":\n" << run.out;
    EXPECT_NE(run.out.find(p.passed), std::string::npos) << p.source << ":\n" << run.out;
  }
  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  for (const auto& p : kPrograms) {
    auto run = runOn8MbStack(p.source, kSanitizeFlags, "");
    EXPECT_EQ(run.status, 0) << p.source << " (sanitized):\n" << run.out;
    EXPECT_NE(run.out.find(p.passed), std::string::npos) << p.source << " (sanitized):\n" << run.out;
  }
}

// int32 and uint32 are 4-byte longs in a 32-bit build: the integer table
// holds there too.
TEST_F(ReadLibrary, IntegerRangesInA32BitBuild) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "rich.kv"));
  expectPasses32(kE2eDir + "ranges_user.c", "ranges user: all checks passed");
}

}  // namespace
}  // namespace kelvarn
