#include "emitters/memory/EmitGCengine_H.hpp"

namespace kelvarn {

void emitGCengine_H(Emission&) {}

}  // namespace kelvarn
