#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitSet(Emission& e, const TypeRef& t);

}  // namespace kelvarn
