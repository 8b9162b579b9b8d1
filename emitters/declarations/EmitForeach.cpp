#include "emitters/declarations/EmitForeach.hpp"

namespace kelvarn {

void emitForeach(Emission&, const TypeRef&) {}

}  // namespace kelvarn
