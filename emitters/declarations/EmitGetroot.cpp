#include "emitters/declarations/EmitGetroot.hpp"

namespace kelvarn {

void emitGetroot(Emission&, const TypeRef&) {}

}  // namespace kelvarn
