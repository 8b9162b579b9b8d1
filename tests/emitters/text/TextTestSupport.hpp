// The printer and reader emitters run over the built-in types and the
// user's types of a definition text.
#pragma once

#include <string>

#include "emitters/text/EmitRead.hpp"
#include "emitters/text/EmitShow.hpp"
#include "support/EmittedParts.hpp"

namespace kelvarn::testing {

inline void emitTextParts(Emission& e, const TypeRef& t) {
  emitShow(e, t);
  emitRead(e, t);
}

inline Emitted emitText(const std::string& text) { return emitDefinitions(text, emitTextParts); }

}  // namespace kelvarn::testing
