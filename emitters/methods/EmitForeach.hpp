#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitForeach(Emission& e, const TypeRef& t);

}  // namespace kelvarn
