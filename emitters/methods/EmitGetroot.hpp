// The constructor `getroot`: the singleton of a container or of one
// alternative, made once per engine context in the permanent generation.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGetroot(Emission& e, const TypeRef& t);

}  // namespace kelvarn
