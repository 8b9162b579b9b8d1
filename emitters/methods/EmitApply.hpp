// The method `apply` of a tagged type: calls the caller's callback for the
// object's tag with the alternative's fields as arguments.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitApply(Emission& e, const TypeRef& t);

}  // namespace kelvarn
