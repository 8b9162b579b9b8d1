#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitUnionStruct(Emission& e, const TypeRef& t);

}  // namespace kelvarn
