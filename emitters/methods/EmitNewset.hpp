// The constructor `newset`: a fresh value of one alternative of a tagged type
// with every field given as an argument.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitNewset(Emission& e, const TypeRef& t);

}  // namespace kelvarn
