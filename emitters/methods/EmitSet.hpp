#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitSet(Emission& e, const TypeRef& t);

}  // namespace kelvarn
