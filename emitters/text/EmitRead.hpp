#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitRead(Emission& e, const TypeRef& t);

}  // namespace kelvarn
