#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitTLVEncode(Emission& e, const TypeRef& t);

}  // namespace kelvarn
