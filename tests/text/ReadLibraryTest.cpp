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
using testing::shellQuote;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/text/e2e/";

class ReadLibrary : public LibraryBuild {
 protected:
  // Builds `program` against the library (with `cflags`) and runs it with
  // `arguments` on a stack of 8 MB.
  testing::Shell runOn8MbStack(const std::string& program, const std::string& cflags, const std::string& arguments) {
    auto built = shell("cc -std=c11 -Wall -Wextra -Werror " + cflags + " -I lib -I " + shellQuote(testing::kSupportDir) +
                           " -o user " + shellQuote(kE2eDir + program) + " lib/generated.a",
                       dir);
    EXPECT_EQ(built.status, 0) << built.output;
    if (built.status != 0) return built;
    return shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./user " + arguments, dir);
  }
};

// The programs and what each prints when all its checks hold:
// - integers at and just past both limits of every width, alone, in a list
//   and as a field: the value, or a failure where the number begins;
// - a million list elements read whole; 100,000 nested parentheses, tagged
//   values and brackets fail inside the text instead of overflowing the
//   stack; the plain run also checks that reading time is linear;
// - random values with every field kind print, read back, compare equal
//   and print the same text.
struct Program {
  const char* source;
  const char* passed;
  const char* plainArguments;
};
constexpr Program kPrograms[] = {
    {"ranges_user.c", "ranges user: all checks passed", ""},
    {"stress_user.c", "stress user: all checks passed", "timing"},
    {"roundtrip_user.c", "roundtrip user: 3000 values checked", ""},
};

TEST_F(ReadLibrary, ReadersHoldPlainAndSanitized) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "rich.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  for (const auto& p : kPrograms) {
    auto run = runOn8MbStack(p.source, "", p.plainArguments);
    EXPECT_EQ(run.status, 0) << p.source << ":\n" << run.output;
    EXPECT_NE(run.output.find(p.passed), std::string::npos) << p.source << ":\n" << run.output;
  }
  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  for (const auto& p : kPrograms) {
    auto run = runOn8MbStack(p.source, kSanitizeFlags, "");
    EXPECT_EQ(run.status, 0) << p.source << " (sanitized):\n" << run.output;
    EXPECT_NE(run.output.find(p.passed), std::string::npos) << p.source << " (sanitized):\n" << run.output;
  }
}

// int32 and uint32 are 4-byte longs in a 32-bit build: the integer table
// holds there too.
TEST_F(ReadLibrary, IntegerRangesInA32BitBuild) {
  if (shell("printf 'int main(void){return 0;}' > m32.c && cc -m32 -o m32 m32.c", dir).status != 0)
    GTEST_SKIP() << "no 32-bit C toolchain";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "rich.kv"));
  ASSERT_NO_FATAL_FAILURE(make("-m32 -O -g -Wall -Wextra"));
  auto built = shell("cc -m32 -std=c11 -Wall -Wextra -Werror -I lib -o user32 " +
                         shellQuote(kE2eDir + "ranges_user.c") + " lib/generated.a",
                     dir);
  ASSERT_EQ(built.status, 0) << built.output;
  const std::string runner = "sh " + shellQuote(std::string(KELVARN_SOURCE_DIR) + "/tests/memory/run_or_skip.sh");
  auto run = shell(runner + " ./user32", dir);
  if (run.status == 77) GTEST_SKIP() << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ranges user: all checks passed"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kelvarn
