#include "emitters/runtime/EmitQLstring_C.hpp"

#include "emitters/runtime/FixedText.hpp"

KELVARN_FIXED_TEXT(QLstring_c);

namespace kelvarn {

// The whole fixed source of the string type is one part at priority 1; the
// parts that the per-type emitters write for the string type (includes at
// priority 2 and 10, the string reader from 499 on) follow it.
void emitQLstring_C(Emission& e) {
  e.filepart({"QLstring.c", 1, ""}, [&e] { emitFixedText(e, kelvarn_text_QLstring_c); });
}

}  // namespace kelvarn
