/*
 * Declares the emitter that writes QLstring.c's fixed text as its priority-1 part.
 */
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitQLstring_C(Emission& e);

}  // namespace kelvarn
