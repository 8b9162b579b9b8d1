// The build revision string.
#include "driver/VersionInfo.hpp"

#ifndef KELVARN_REVISION
#define KELVARN_REVISION "297:727"
#endif

namespace kelvarn {

const std::string_view svnVersion = KELVARN_REVISION;

}  // namespace kelvarn
