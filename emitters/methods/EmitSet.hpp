// The method `set`: stores a container's element by index, a tagged type's members.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitSet(Emission& e, const TypeRef& t);

}  // namespace kelvarn
