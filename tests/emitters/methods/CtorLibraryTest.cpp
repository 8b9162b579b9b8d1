// End to end: compile a definition file into a library directory, build it
// with its own Makefile, and link and run a C program that uses new, getroot,
// newset, isequal and apply (with the accessors and container operations
// around them), once plainly and once under the address and
// undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::shell;
using testing::writeFile;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/methods/e2e/";

// The library's own warning flags: generated functions need not use `cx`.
const std::string kLibraryWarnings = "-Wno-unused-parameter";

// The whole archive links into a program that uses none of it, so every
// function the library calls is defined (the program below reaches only
// part of it).
class CtorLibrary : public testing::LibraryBuild {
 protected:
  void buildAndRun(const std::string& cflags) {
    ASSERT_NO_FATAL_FAILURE(make(cflags));
    writeFile(dir / "probe.c", "int main(void) { return 0; }\n");
    const auto probe =
        shell("cc " + cflags + " -o probe probe.c -Wl,--whole-archive lib/generated.a -Wl,--no-whole-archive", dir);
    EXPECT_EQ(probe.status, 0) << probe.out;
    auto run = linkAndRun(kE2eDir + "ctor_user.c", kLibraryWarnings + " " + cflags);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("ctor user: all checks passed"), std::string::npos) << run.out;
  }
};

TEST_F(CtorLibrary, ConstructorsEqualityAndApplyWork) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "ctor.kv"));
  buildAndRun("");
}

TEST_F(CtorLibrary, ConstructorsEqualityAndApplyWorkUnderSanitizers) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "ctor.kv"));
  buildAndRun(kSanitizeFlags);
}

// With weak naming every method is a weak wrapper around "orig" + its name,
// and the library works the same.
TEST_F(CtorLibrary, WeakNamingWorks) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "ctor.kv", {"-w"}));
  buildAndRun("");
}

// Under weak naming the library calls none of the public functions: a
// program that replaces every public function of a token type, of its list
// and of int32 sees show, isequal, the TLV codec and read of the list and
// of values holding it call none of them, while its own calls reach them.
TEST_F(CtorLibrary, ReplacedFunctionsAreNotCalledByTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "replaced.kv", {"-w"}));
  expectPassesPlainAndSanitized(kE2eDir + "replaced_user.c", "replaced user: all checks passed");
}

}  // namespace
}  // namespace kelvarn
