// Runs the printer and reader emitters in-process over the built-in types
// and the user's types of a definition text, keeping the ordered parts.
#pragma once

#include <cstddef>
#include <string>

#include "declarations/DeclTestSupport.hpp"
#include "emitters/text/EmitRead.hpp"
#include "emitters/text/EmitShow.hpp"

namespace kelvarn::testing {

inline void emitTextParts(Emission& e, const TypeRef& t) {
  emitShow(e, t);
  emitRead(e, t);
}

inline Emitted emitText(const std::string& text) { return emitDefinitions(text, emitTextParts); }

// The number of parts of `file` whose sub-key begins with `prefix`.
inline std::size_t countParts(const Emitted& parts, const std::string& file, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& p : parts.parts)
    if (p.key.file == file && p.key.subKey.rfind(prefix, 0) == 0) ++n;
  return n;
}

}  // namespace kelvarn::testing
