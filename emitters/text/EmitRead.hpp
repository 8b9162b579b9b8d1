// The reader of the textual form of a type: <Type>_read and its continuation functions.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitRead(Emission& e, const TypeRef& t);

}  // namespace kelvarn
