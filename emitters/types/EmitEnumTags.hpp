// The tag enumeration 00EnumTags.h and the context declaration and include of every type's files.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitEnumTags(Emission& e, const TypeRef& t);

}  // namespace kelvarn
