#include "emitters/runtime/EmitGCengine_C.hpp"

#include "emitters/runtime/FixedText.hpp"

KELVARN_FIXED_TEXT(GCengine_c);

namespace kelvarn {

// GCengine.c is the same for every input: one part holding the fixed text.
void emitGCengine_C(Emission& e) {
  e.filepart(FilePartKey{"GCengine.c", 1, ""}, [&e] { emitFixedText(e, kelvarn_text_GCengine_c); });
}

}  // namespace kelvarn
