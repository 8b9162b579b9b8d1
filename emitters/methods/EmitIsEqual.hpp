// The method `isequal`: structural equality of two values of a type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitIsEqual(Emission& e, const TypeRef& t);

}  // namespace kelvarn
