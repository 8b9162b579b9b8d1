// The C declarations of every type: header guard, forward declarations, structures and union.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitUnionStruct(Emission& e, const TypeRef& t);

}  // namespace kelvarn
