#include "emitters/declarations/EmitAdd.hpp"

namespace kelvarn {

void emitAdd(Emission&, const TypeRef&) {}

}  // namespace kelvarn
