#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitRemoveall(Emission& e, const TypeRef& t);

}  // namespace kelvarn
