// The Makefile of the generated library.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitMakefile(Emission& e, const TypeRef& t);

}  // namespace kelvarn
