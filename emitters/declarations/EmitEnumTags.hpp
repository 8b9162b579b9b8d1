#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitEnumTags(Emission& e, const TypeRef& t);

}  // namespace kelvarn
