#include "emitters/runtime/EmitGCengine_H.hpp"

#include "emitters/runtime/FixedText.hpp"

KELVARN_FIXED_TEXT(GCengine_h);

namespace kelvarn {

// GCengine.h is the same for every input: one part holding the fixed text.
void emitGCengine_H(Emission& e) {
  e.filepart(FilePartKey{"GCengine.h", 1, ""}, [&e] { emitFixedText(e, kelvarn_text_GCengine_h); });
}

}  // namespace kelvarn
