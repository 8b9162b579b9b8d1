// The method `get`: a container's element by index, a tagged type's members.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGet(Emission& e, const TypeRef& t);

}  // namespace kelvarn
