#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitTLVDecode(Emission& e, const TypeRef& t);

}  // namespace kelvarn
