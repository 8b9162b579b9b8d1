#include "emitters/declarations/EmitGettag.hpp"

namespace kelvarn {

void emitGettag(Emission&, const TypeRef&) {}

}  // namespace kelvarn
