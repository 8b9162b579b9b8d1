// The version banner, from the table of released revisions.
#include "driver/VersionTable.hpp"

#include <cctype>

namespace kelvarn {

std::string versionBanner(std::string_view revisionString) {
  std::string_view r = revisionString;
  // Only what follows the first colon counts, so "297:727" leaves r = "727"; without a colon the
  // whole string is used.
  if (const auto colon = r.find(':'); colon != std::string_view::npos) r = r.substr(colon + 1);
  std::size_t digits = 0;
  std::int64_t n = 0;
  while (digits < r.size() && std::isdigit(static_cast<unsigned char>(r[digits]))) {
    n = n * 10 + (r[digits] - '0');
    ++digits;
  }
  const bool hasSuffix = digits < r.size();

  // The entry with the greatest revision not above n.
  VersionEntry chosen{0, 0, 0, 0};
  // The table is ascending, so the loop stops at the first greater revision; n = 710 keeps {700,
  // 1, 0, 1}.
  for (const auto& entry : versionTable) {
    if (entry.revision > n) break;
    chosen = entry;
  }
  std::string version =
      std::to_string(chosen.major) + "." + std::to_string(chosen.minor) + "." + std::to_string(chosen.patch);
  if (chosen.revision != n || hasSuffix) version += "." + std::to_string(n - chosen.revision);
  return "Tulvane kelvarn " + version + " (rev. " + std::string(r) + ")\n";
}

void showVersion(std::ostream& out, std::string_view revisionString) { out << versionBanner(revisionString); }

}  // namespace kelvarn
