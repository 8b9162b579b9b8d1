#include "emitters/declarations/EmitAddlist.hpp"

namespace kelvarn {

void emitAddlist(Emission&, const TypeRef&) {}

}  // namespace kelvarn
