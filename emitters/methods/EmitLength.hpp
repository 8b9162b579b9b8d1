#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitLength(Emission& e, const TypeRef& t);

}  // namespace kelvarn
