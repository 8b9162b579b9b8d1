#include "emitters/declarations/EmitNew.hpp"

namespace kelvarn {

void emitNew(Emission&, const TypeRef&) {}

}  // namespace kelvarn
