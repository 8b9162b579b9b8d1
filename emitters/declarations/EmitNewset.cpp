#include "emitters/declarations/EmitNewset.hpp"

namespace kelvarn {

void emitNewset(Emission&, const TypeRef&) {}

}  // namespace kelvarn
