#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitNewset(Emission& e, const TypeRef& t);

}  // namespace kelvarn
