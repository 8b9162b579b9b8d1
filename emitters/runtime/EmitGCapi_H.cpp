#include "emitters/runtime/EmitGCapi_H.hpp"

#include "emitters/runtime/FixedText.hpp"

KELVARN_FIXED_TEXT(GCapi_h);

namespace kelvarn {

// GCapi.h is the same for every input: one part holding the fixed text.
void emitGCapi_H(Emission& e) {
  e.filepart(FilePartKey{"GCapi.h", 1, ""}, [&e] { emitFixedText(e, kelvarn_text_GCapi_h); });
}

}  // namespace kelvarn
