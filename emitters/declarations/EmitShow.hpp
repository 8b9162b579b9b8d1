#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitShow(Emission& e, const TypeRef& t);

}  // namespace kelvarn
