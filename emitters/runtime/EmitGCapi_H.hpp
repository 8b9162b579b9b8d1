/*
 * Declares the emitter that writes GCapi.h whole as one fixed part.
 */
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGCapi_H(Emission& e);

}  // namespace kelvarn
