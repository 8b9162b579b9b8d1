// The reader of the textual form of a type: <Type>_read and, for a tagged or list type, its read step.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitRead(Emission& e, const TypeRef& t);

}  // namespace kelvarn
