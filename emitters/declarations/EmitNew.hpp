#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitNew(Emission& e, const TypeRef& t);

}  // namespace kelvarn
