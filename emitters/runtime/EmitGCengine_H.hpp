/*
 * Declares the emitter that writes GCengine.h whole as one fixed part.
 */
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGCengine_H(Emission& e);

}  // namespace kelvarn
