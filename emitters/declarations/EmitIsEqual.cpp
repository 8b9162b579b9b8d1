#include "emitters/declarations/EmitIsEqual.hpp"

namespace kelvarn {

void emitIsEqual(Emission&, const TypeRef&) {}

}  // namespace kelvarn
