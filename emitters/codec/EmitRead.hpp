/*
 * Declares emitRead, which takes an emission and a type reference.
 */
#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitRead(Emission& e, const TypeRef& t);

}  // namespace kelvarn
