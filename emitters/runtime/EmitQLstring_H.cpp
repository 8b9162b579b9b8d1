#include "emitters/runtime/EmitQLstring_H.hpp"

#include "emitters/runtime/FixedText.hpp"

KELVARN_FIXED_TEXT(QLstring_h);

namespace kelvarn {

// The fixed header opens the include guard and declares the string API; the
// guard is closed by the string type's part at priority 99999999, so the
// parts written between (the context declaration, the reader's prototype)
// stay inside it.
void emitQLstring_H(Emission& e) {
  e.filepart({"QLstring.h", 1, ""}, [&e] { emitFixedText(e, kelvarn_text_QLstring_h); });
}

}  // namespace kelvarn
