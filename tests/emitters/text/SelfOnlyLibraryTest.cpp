// End to end: a type with an alternative that is only the type itself (with
// the documented warning) gives a library that builds with gcc and clang,
// warnings as errors, through its own Makefile; its other alternatives read,
// print and read back.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/text/e2e/";

// The definition files (the alternative named by its own tag naming, and by
// the tag naming statement) and the constructors of their self-only
// alternatives.
struct Definitions {
  const char* file;
  const char* constructors;
};
constexpr Definitions kDefinitions[] = {
    {"selfonly.kv", "-DP_SELF=P_newset_PSelf -DR_SELF=R_newset_RAgain"},
    {"selfonly_named.kv", "-DP_SELF=P_newset_P_P -DR_SELF=R_newset_R_R"},
};

TEST_F(LibraryBuild, SelfOnlyAlternativesBuildAndRoundTrip) {
  for (const Definitions& d : kDefinitions) {
    ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + d.file));
    for (const char* compiler : {"gcc", "clang"}) {
      const std::string flags = "-O1 -Wall -Wextra -Werror";
      auto built =
          shell(std::string("make -C lib clean && make -C lib CC=") + compiler + " CFLAGS='" + flags + "'", dir);
      ASSERT_EQ(built.status, 0) << d.file << " " << compiler << ":\n" << built.out;
      auto linked = shell(std::string(compiler) + " -std=c11 " + flags + " " + d.constructors + " -I lib -I " +
                              testing::kSupportDir + " -o user " + kE2eDir + "selfonly_user.c lib/generated.a",
                          dir);
      ASSERT_EQ(linked.status, 0) << d.file << " " << compiler << ":\n" << linked.out;
      auto run = shell("./user", dir);
      EXPECT_EQ(run.status, 0) << d.file << " " << compiler << ":\n" << run.out;
      EXPECT_NE(run.out.find("selfonly user: all checks passed"), std::string::npos) << run.out;
    }
    std::filesystem::remove_all(dir / "lib");
  }
}

}  // namespace
}  // namespace kelvarn
