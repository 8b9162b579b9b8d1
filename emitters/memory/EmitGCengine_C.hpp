#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGCengine_C(Emission& e);

}  // namespace kelvarn
