// End to end: compile a definition file into a library directory, build it
// with its own Makefile, and link and run a C program that uses new, getroot,
// newset, isequal and apply (with the accessors and container operations
// around them), once plainly and once under the address and
// undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::shell;
using testing::writeFile;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/methods/e2e/";

// The library's own warning flags: generated functions need not use `cx`.
const std::string kLibraryWarnings = "-Wno-unused-parameter";

// A function that the library calls but does not define yet (a method whose
// emitter is still missing) gets an aborting stand-in, so that the library
// links; once every emitter writes its functions, no stand-in is made.
class CtorLibrary : public testing::LibraryBuild {
 protected:
  std::string extraSources() override {
    writeFile(dir / "probe.c", "int main(void) { return 0; }\n");
    auto probe = shell(
        "cc " + cflags_ + " -o /dev/null probe.c -Wl,--whole-archive lib/generated.a -Wl,--no-whole-archive", dir);
    std::set<std::string> missing;
    static const std::regex undefinedRef("undefined reference to `([A-Za-z_][A-Za-z0-9_]*)'");
    for (std::sregex_iterator it(probe.out.begin(), probe.out.end(), undefinedRef), end; it != end; ++it)
      missing.insert((*it)[1]);
    if (missing.empty()) return "";
    std::string text = "#include <stdlib.h>\n";
    for (const auto& name : missing) text += "void " + name + "(void);\nvoid " + name + "(void) { abort(); }\n";
    writeFile(dir / "stand_ins.c", text);
    return "stand_ins.c";
  }

  void buildAndRun(const std::string& cflags) {
    cflags_ = cflags;
    ASSERT_NO_FATAL_FAILURE(make(cflags));
    auto run = linkAndRun(kE2eDir + "ctor_user.c", kLibraryWarnings + " " + cflags);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("ctor user: all checks passed"), std::string::npos) << run.out;
  }

 private:
  std::string cflags_;  // the flags the library was built with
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

}  // namespace
}  // namespace kelvarn
