#include "emitters/codec/EmitTLVEncode.hpp"

namespace kelvarn {

void emitTLVEncode(Emission&, const TypeRef&) {}

}  // namespace kelvarn
