// The add method of a container type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitAdd(Emission& e, const TypeRef& t);

}  // namespace kelvarn
