// The TLV encoders of every type.
#pragma once

#include <cstddef>
#include <vector>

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

// The run of integer fields, one after the other in `fields`, that
// fields[i] belongs to (an integer field), which the walk's steps write
// into room taken once and read after one check of the room: its first
// field, its bytes and those of the fields before fields[i] in it.
struct TLVIntegerRun {
  std::size_t first;
  int bytes;
  int before;
};
TLVIntegerRun tlvIntegerRun(const std::vector<FieldSpec>& fields, std::size_t i);

// The fields of the alternative of `alternatives` whose tag is `tag` (the
// very object) and the place of `f` (one of them) among them.
const std::vector<FieldSpec>& tlvFieldsOf(const std::vector<Alternative>& alternatives, const TagSpec& tag);
std::size_t tlvFieldIndex(const std::vector<FieldSpec>& fields, const FieldSpec& f);

}  // namespace kelvarn
