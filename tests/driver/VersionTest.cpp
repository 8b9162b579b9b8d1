// The version banner for every form of revision string the build may be given.
#include <gtest/gtest.h>

#include "driver/VersionTable.hpp"

namespace kelvarn {
namespace {

TEST(Version, BannerForRevisionStrings) {
  const std::pair<const char*, const char*> cases[] = {
      {"297:727", "Tulvane kelvarn 1.0.2 (rev. 727)\n"}, {"297:720", "Tulvane kelvarn 1.0.1.20 (rev. 720)\n"},
      {"727M", "Tulvane kelvarn 1.0.2.0 (rev. 727M)\n"}, {"800", "Tulvane kelvarn 1.0.2.73 (rev. 800)\n"},
      {"500", "Tulvane kelvarn 0.0.0.500 (rev. 500)\n"}, {"688", "Tulvane kelvarn 1.0.0 (rev. 688)\n"},
      {"0", "Tulvane kelvarn 0.0.0 (rev. 0)\n"},
  };
  for (const auto& [rev, banner] : cases) EXPECT_EQ(versionBanner(rev), banner) << rev;
}

}  // namespace
}  // namespace kelvarn
