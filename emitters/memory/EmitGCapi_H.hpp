#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitGCapi_H(Emission& e);

}  // namespace kelvarn
