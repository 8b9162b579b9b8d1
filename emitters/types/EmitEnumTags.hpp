#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitEnumTags(Emission& e, const TypeRef& t);

}  // namespace kelvarn
