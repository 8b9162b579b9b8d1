// The TLV decoders of every type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

// The TLV decoders of a type: for an integer type the plain decoder and its
// "big" and "little" variants (00PrimInt.h / 00PrimInt.c); for a tagged or
// container type the includes of its source and its decoder; nothing for the
// string type, whose decoder is fixed text of QLstring.c.
void emitTLVDecode(Emission& e, const TypeRef& t);

}  // namespace kelvarn
