// The printer and reader emitters run over the built-in types and the
// user's types of a definition text.
#pragma once

#include <string>

#include "support/EmittedParts.hpp"

namespace kelvarn::testing {

inline Emitted emitText(const std::string& text) { return emitDefinitions(text, {"text"}); }

}  // namespace kelvarn::testing
