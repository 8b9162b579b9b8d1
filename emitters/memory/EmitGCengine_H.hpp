#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGCengine_H(Emission& e);

}  // namespace kelvarn
