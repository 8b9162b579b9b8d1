/*
 * Declares the emitter that writes GCengine.c whole as one fixed part.
 */
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGCengine_C(Emission& e);

}  // namespace kelvarn
