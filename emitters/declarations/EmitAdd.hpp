#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitAdd(Emission& e, const TypeRef& t);

}  // namespace kelvarn
