#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitForeach(Emission& e, const TypeRef& t);

}  // namespace kelvarn
