#include "emitters/declarations/EmitApply.hpp"

namespace kelvarn {

void emitApply(Emission&, const TypeRef&) {}

}  // namespace kelvarn
