#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGet(Emission& e, const TypeRef& t);

}  // namespace kelvarn
