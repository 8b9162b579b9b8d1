// Released versions by revision, and the version banner.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace kelvarn {

struct VersionEntry {
  std::int64_t revision;
  int major, minor, patch;
};

// Released versions by revision, ascending.
inline constexpr std::array<VersionEntry, 4> versionTable = {{
    {0, 0, 0, 0},
    {688, 1, 0, 0},
    {700, 1, 0, 1},
    {727, 1, 0, 2},
}};

// "Tulvane kelvarn 1.0.2 (rev. 727)\n" for the revision string "297:727".
std::string versionBanner(std::string_view revisionString);
// Prints the banner.
void showVersion(std::ostream& out, std::string_view revisionString);

}  // namespace kelvarn
