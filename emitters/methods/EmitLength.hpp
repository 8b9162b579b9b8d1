// The length method of a container type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitLength(Emission& e, const TypeRef& t);

}  // namespace kelvarn
