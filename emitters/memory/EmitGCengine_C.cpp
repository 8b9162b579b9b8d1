#include "emitters/memory/EmitGCengine_C.hpp"

namespace kelvarn {

void emitGCengine_C(Emission&) {}

}  // namespace kelvarn
