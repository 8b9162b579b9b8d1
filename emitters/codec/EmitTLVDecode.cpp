#include "emitters/codec/EmitTLVDecode.hpp"

namespace kelvarn {

void emitTLVDecode(Emission&, const TypeRef&) {}

}  // namespace kelvarn
