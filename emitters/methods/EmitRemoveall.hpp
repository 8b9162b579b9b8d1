// The removeall method of a container type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitRemoveall(Emission& e, const TypeRef& t);

}  // namespace kelvarn
