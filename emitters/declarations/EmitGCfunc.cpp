#include "emitters/declarations/EmitGCfunc.hpp"

namespace kelvarn {

void emitGCfunc(Emission&, const TypeRef&) {}

}  // namespace kelvarn
