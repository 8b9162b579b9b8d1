/*
 * Declares emitQLstring_H, which takes an Emission by reference, for its callers.
 */
#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitQLstring_H(Emission& e);

}  // namespace kelvarn
