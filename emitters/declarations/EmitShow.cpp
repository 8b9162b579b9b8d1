#include "emitters/declarations/EmitShow.hpp"

namespace kelvarn {

void emitShow(Emission&, const TypeRef&) {}

}  // namespace kelvarn
