// The build revision string, set by the build.
#pragma once

#include <string_view>

namespace kelvarn {

// The build's revision string, "<prefix>:<revision>"; set by the build.
extern const std::string_view svnVersion;

}  // namespace kelvarn
