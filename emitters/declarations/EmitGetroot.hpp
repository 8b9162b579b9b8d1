#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGetroot(Emission& e, const TypeRef& t);

}  // namespace kelvarn
