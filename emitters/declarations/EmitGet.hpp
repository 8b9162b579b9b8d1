#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGet(Emission& e, const TypeRef& t);

}  // namespace kelvarn
