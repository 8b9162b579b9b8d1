#include "emitters/declarations/EmitGet.hpp"

namespace kelvarn {

void emitGet(Emission&, const TypeRef&) {}

}  // namespace kelvarn
