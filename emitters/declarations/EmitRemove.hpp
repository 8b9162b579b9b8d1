#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitRemove(Emission& e, const TypeRef& t);

}  // namespace kelvarn
