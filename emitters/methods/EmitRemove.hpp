#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitRemove(Emission& e, const TypeRef& t);

}  // namespace kelvarn
