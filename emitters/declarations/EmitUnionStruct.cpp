#include "emitters/declarations/EmitUnionStruct.hpp"

namespace kelvarn {

void emitUnionStruct(Emission&, const TypeRef&) {}

}  // namespace kelvarn
