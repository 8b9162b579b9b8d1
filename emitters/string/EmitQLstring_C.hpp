/*
 * Declares emitQLstring_C, which takes an Emission by reference, for its callers.
 */
#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitQLstring_C(Emission& e);

}  // namespace kelvarn
