// Libraries generated under naming statements, and with -w, build without a
// warning under gcc and clang and link: the string type's fixed source and
// the generated code meet under one name for every function.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

const std::string kE2e = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/types/e2e/";
const std::string kBuildClean = testing::kSupportDir + "/build_clean.sh";

using testing::LibraryBuild;

TEST_F(LibraryBuild, NamingStatementsBuildCleanLinkAndRun) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-w"}}) {
    const std::string label = options.empty() ? "plain" : "-w";
    ASSERT_NO_FATAL_FAILURE(generate(kE2e + "naming.kv", options));
    for (const char* build : {"gcc c99", "clang c11"}) {
      const auto r = testing::shell("sh " + testing::shellQuote(kBuildClean) + " lib " + build, dir);
      EXPECT_EQ(r.status, 0) << label << " " << build << "\n" << r.out;
    }
    ASSERT_NO_FATAL_FAILURE(expectPassesPlainAndSanitized(kE2e + "naming_user.c", "naming passed")) << label;
    std::filesystem::remove_all(dir / "lib");
  }
}

}  // namespace
}  // namespace kelvarn
