#include "emitters/declarations/EmitLength.hpp"

namespace kelvarn {

void emitLength(Emission&, const TypeRef&) {}

}  // namespace kelvarn
