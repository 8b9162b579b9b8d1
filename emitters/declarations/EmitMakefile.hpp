#pragma once

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

void emitMakefile(Emission& e, const TypeRef& t);

}  // namespace kelvarn
