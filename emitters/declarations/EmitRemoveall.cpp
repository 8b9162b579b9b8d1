#include "emitters/declarations/EmitRemoveall.hpp"

namespace kelvarn {

void emitRemoveall(Emission&, const TypeRef&) {}

}  // namespace kelvarn
