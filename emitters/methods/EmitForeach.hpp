// The foreach method of a container type and its callback typedef.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitForeach(Emission& e, const TypeRef& t);

}  // namespace kelvarn
