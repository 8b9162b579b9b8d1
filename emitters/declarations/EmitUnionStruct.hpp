#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitUnionStruct(Emission& e, const TypeRef& t);

}  // namespace kelvarn
