// The gettag method of a tagged type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGettag(Emission& e, const TypeRef& t);

}  // namespace kelvarn
