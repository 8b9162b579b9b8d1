// End to end: generate the library of a definition file with values of
// every kind, build it with its Makefile, and run a program that reads
// texts, prints values and reads the printed texts back; plainly and with
// the address and undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/text/e2e/";

TEST_F(LibraryBuild, TextsReadAndValuesReadBackAsPrinted) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "text.kv"));
  ASSERT_NO_FATAL_FAILURE(make());

  // The printers and readers compile warning-free, with gcc and clang, as
  // C99 and C11.
  for (const char* compiler : {"cc", "clang"}) {
    if (shell(std::string("command -v ") + compiler, dir).status != 0) continue;
    for (const char* standard : {"-std=c99", "-std=c11"})
      for (const char* source :
           {"00PrimInt.c", "QLstring.c", "Shape.c", "Shapes.c", "Names.c",  "Ints.c", "Grid.c", "Wide.c",
            "Quoted.c",    "Alt.c",      "Alts.c",  "Maybe.c",  "Maybes.c", "Op.c",   "Ops.c",  "Kw.c",
            "Unit.c",      "Units.c",    "Expr.c",  "Sum.c",    "AOne.c",   "Pl.c",   "Wr.c",   "Titled.c"}) {
        auto r = shell(std::string(compiler) + " " + standard +
                           " -D_GNU_SOURCE -Wall -Wextra -Wno-unused-parameter -Werror -c -o /dev/null lib/" + source,
                       dir);
        EXPECT_EQ(r.status, 0) << compiler << " " << standard << " " << source << ":\n" << r.out;
      }
  }

  auto run = linkAndRun(kE2eDir + "text_user.c", "");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("text user: all checks passed"), std::string::npos) << run.out;

  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun(kE2eDir + "text_user.c", kSanitizeFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.out;
  EXPECT_NE(sanitized.out.find("text user: all checks passed"), std::string::npos) << sanitized.out;
}

// With weak naming every reader is a wrapper around its "orig" function;
// the readers' calls through the wrappers still read the same texts.
TEST_F(LibraryBuild, WeakNamingReadsTheSame) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "text.kv", {"-w"}));
  ASSERT_NO_FATAL_FAILURE(make());
  auto run = linkAndRun(kE2eDir + "text_user.c", "");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("text user: all checks passed"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelvarn
