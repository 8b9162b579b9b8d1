#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitApply(Emission& e, const TypeRef& t);

}  // namespace kelvarn
