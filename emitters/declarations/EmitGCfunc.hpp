#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGCfunc(Emission& e, const TypeRef& t);

}  // namespace kelvarn
