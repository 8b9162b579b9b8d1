// The collector callbacks of every tag and the tables of GCfunc.c and GCfunc.h.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

void emitGCfunc(Emission& e, const TypeRef& t);

}  // namespace kelvarn
