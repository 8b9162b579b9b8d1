#include "emitters/memory/EmitGCapi_H.hpp"

namespace kelvarn {

void emitGCapi_H(Emission&) {}

}  // namespace kelvarn
