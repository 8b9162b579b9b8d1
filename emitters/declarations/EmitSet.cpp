#include "emitters/declarations/EmitSet.hpp"

namespace kelvarn {

void emitSet(Emission&, const TypeRef&) {}

}  // namespace kelvarn
