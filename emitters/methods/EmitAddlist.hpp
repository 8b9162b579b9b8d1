// The addlist method of a container type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitAddlist(Emission& e, const TypeRef& t);

}  // namespace kelvarn
