// The printers of every type (show).
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitShow(Emission& e, const TypeRef& t);

}  // namespace kelvarn
