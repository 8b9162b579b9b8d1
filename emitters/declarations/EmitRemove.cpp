#include "emitters/declarations/EmitRemove.hpp"

namespace kelvarn {

void emitRemove(Emission&, const TypeRef&) {}

}  // namespace kelvarn
