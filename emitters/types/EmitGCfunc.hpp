#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGCfunc(Emission& e, const TypeRef& t);

}  // namespace kelvarn
