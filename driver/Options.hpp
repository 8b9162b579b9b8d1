// The settings of one run.
#pragma once

#include <optional>
#include <string>

namespace kelvarn {

struct Options {
  bool optDebug = false;
  bool optVersion = false;
  std::optional<std::string> optOutputDir;
  bool optWeakNaming = false;
  bool optForce = false;
};

inline const Options defaultOptions{};

}  // namespace kelvarn
