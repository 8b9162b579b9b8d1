#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitAddlist(Emission& e, const TypeRef& t);

}  // namespace kelvarn
