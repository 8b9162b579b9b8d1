// The TLV encoders of every type.
#pragma once

#include "core/Emission.hpp"

namespace kelvarn {

// The TLV encoders of a type: for an integer type the plain encoder and its
// "little" and "big" variants (00PrimInt.h / 00PrimInt.c); for a tagged or
// container type the include of 00PrimInt.h in its header and its encoder;
// nothing for the string type, whose encoder is fixed text of QLstring.c.
void emitTLVEncode(Emission& e, const TypeRef& t);

// The number of bytes of an integer record: the width of the type, 4 for
// plain int and uint, whatever the size of its C type on the target.
int tlvIntegerBytes(const TypePrimInt& t);

// Whether the records of type `t`, a tagged or container type, are written
// and read by plain calls, its values not walked (walksValues). Its encoder
// and its decoder of a given depth are then plain functions that call those
// of the records nested in it.
bool tlvDirect(const TypeRef& t);

}  // namespace kelvarn
