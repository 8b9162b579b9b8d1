// The remove method of a container type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitRemove(Emission& e, const TypeRef& t);

}  // namespace kelvarn
