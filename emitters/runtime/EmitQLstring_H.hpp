/*
 * Declares the emitter that writes QLstring.h's fixed header, which opens its include guard.
 */
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitQLstring_H(Emission& e);

}  // namespace kelvarn
