#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitLength(Emission& e, const TypeRef& t);

}  // namespace kelvarn
