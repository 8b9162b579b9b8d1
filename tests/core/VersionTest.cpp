/*
 * Checks two driver tables. versionBanner turns a revision string into one line naming the release
 * and the revision. In the emitter table, every fixed-file emitter must come before the named
 * per-type emitters, and the named ones must appear in a set order.
 */
#include <gtest/gtest.h>

#include "driver/EmitterTable.hpp"
#include "driver/VersionTable.hpp"

namespace kelvarn {
namespace {

TEST(Version, BannerForRevisionStrings) {
  const std::pair<const char*, const char*> cases[] = {
      {"297:727", "Tulvane kelvarn 1.0.2 (rev. 727)\n"},
      {"297:720", "Tulvane kelvarn 1.0.1.20 (rev. 720)\n"},
      {"727M", "Tulvane kelvarn 1.0.2.0 (rev. 727M)\n"},
      {"800", "Tulvane kelvarn 1.0.2.73 (rev. 800)\n"},
      {"500", "Tulvane kelvarn 0.0.0.500 (rev. 500)\n"},
      {"688", "Tulvane kelvarn 1.0.0 (rev. 688)\n"},
      {"0", "Tulvane kelvarn 0.0.0 (rev. 0)\n"},
  };
  // The revision in the banner drops anything before a colon and keeps a trailing M, and every
  // banner ends in a line feed; streaming rev names the failing case.
  for (const auto& [rev, banner] : cases) EXPECT_EQ(versionBanner(rev), banner) << rev;
}

TEST(EmitterTable, FixedFileEmittersFirstThenNamedOnesInOrder) {
  std::vector<std::string> names;
  std::size_t fixed = 0;
  for (const auto& entry : emitters) {
    if (std::holds_alternative<FixedFileEmitter>(entry)) {
      // Any fixed-file entry met after a named one fails here, so the count of five below also
      // checks that they all lead.
      EXPECT_TRUE(names.empty()) << "fixed-file emitter after a per-type one";
      ++fixed;
    } else {
      names.emplace_back(std::get<NamedEmitter>(entry).name);
    }
  }
  EXPECT_EQ(fixed, 5u);
  EXPECT_EQ(names, (std::vector<std::string>{"EnumTags", "UnionStruct", "Show", "New", "Getroot", "Foreach", "Apply",
                                             "Add", "Addlist", "IsEqual", "Remove", "Removeall", "Get", "Gettag",
                                             "Set", "Length", "GCfunc", "Read", "Newset", "Makefile", "TLVEncode",
                                             "TLVDecode"}));
}

}  // namespace
}  // namespace kelvarn
