#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGettag(Emission& e, const TypeRef& t);

}  // namespace kelvarn
