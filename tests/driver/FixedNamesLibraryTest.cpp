// The names of the library's fixed texts that the check accepts in a role,
// all in one definition file per role, whose library must build without a
// warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/FixedNamesRoles.hpp"
#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using namespace fixednames;

// Builds in `dir` the library of the names of the fixed texts that the check
// lets take `role`, when there are any.
void buildAccepted(const std::filesystem::path& dir, const Role& role) {
  const std::vector<std::string> accepted = acceptedNames(role);
  if (accepted.empty()) return;
  const std::string definitions = role.definitions(accepted);
  ASSERT_EQ(definitionMessages(definitions), "") << role.name;
  testing::writeFile(dir / "d.kv", definitions);
  const auto r = testing::runKelvarn({"-o", "lib", "d.kv"}, dir);
  ASSERT_EQ(r.status, 0) << role.name << "\n" << r.out << r.err;
  // Unoptimized and two files at a time: a name clashes or not whatever the
  // optimization, and the library of a container per name is large.
  const auto built = testing::shell(
      "MAKEFLAGS=-j2 sh " + testing::shellQuote(testing::kSupportDir + "/build_clean.sh") + " lib gcc c99 -O0", dir);
  EXPECT_EQ(built.status, 0) << role.name << ": " << accepted.size() << " names\n" << built.out;
}

using testing::LibraryBuild;

TEST_F(LibraryBuild, FixedNamesAsTypeNames) { buildAccepted(dir, kRoles[0]); }
TEST_F(LibraryBuild, FixedNamesAsTagNames) { buildAccepted(dir, kRoles[1]); }
TEST_F(LibraryBuild, FixedNamesAsFieldNames) { buildAccepted(dir, kRoles[2]); }
TEST_F(LibraryBuild, FixedNamesAsElementNames) { buildAccepted(dir, kRoles[3]); }
TEST_F(LibraryBuild, FixedNamesAsMemberNames) { buildAccepted(dir, kRoles[4]); }
TEST_F(LibraryBuild, FixedNamesAsFunctionPointerNames) { buildAccepted(dir, kRoles[5]); }

}  // namespace
}  // namespace kelvarn
