// The TLV encoders of every type.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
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
// and read by plain calls: its values hold records nested a few levels deep
// at most, as its definitions alone decide (it does not hold itself). Its
// encoder and its decoder of a given depth are then plain functions that
// call those of the records nested in it.
bool tlvDirect(const TypeRef& t);

// Whether a field or element of type `t` is a record that may nest deep (a
// tagged or container record not written by plain calls), which the
// encoders and decoders walk on their own stack rather than by a call.
bool tlvNests(const TypeRef& t);

// The fields of the alternatives of a tagged step, in runs that end at a
// field that nests: case 0 runs up to the first in each alternative, and
// each further case, numbered in the order such fields are met, runs on
// from behind one. `nested` writes the code of such a field, given the
// case that goes on behind it, or -1 when it is the alternative's last (the
// walk's loop ends the record then, without calling the step): its record
// is done next, and when that is done at once, the code goes on to the
// case's label tlv_at<case>.
class TLVFieldRuns {
 public:
  using Field = std::function<void(const TagSpec&, const FieldSpec&)>;
  using Nested = std::function<void(const TagSpec&, const FieldSpec&, const std::string& at)>;
  // `flat` emits a field that does not nest; `nested` the one that does,
  // `end` the end of a run without one. A run with a field that does not
  // nest begins with `load` and ends, or comes to its nested field, with
  // `save` (when not empty).
  TLVFieldRuns(Emission& e, Field flat, Nested nested, std::string end, std::string load = "", std::string save = "");
  // The run of `fields` from `from` on; whether it ends at a field that nests.
  bool run(const TagSpec& tag, const std::vector<FieldSpec>& fields, std::size_t from = 0);
  // The further cases, including those they reveal: "case <n>:" with
  // `resume` of the field it runs on behind, when the step is called again
  // (not for an alternative's last field), then the label where the step
  // goes on at once.
  void emitCases(const Field& resume);

 private:
  struct Pending {
    const TagSpec* tag;
    const std::vector<FieldSpec>* fields;
    std::size_t from;
  };
  Emission& e_;
  Field flat_;
  Nested nested_;
  std::string end_, load_, save_;
  std::vector<Pending> pending_;
};

}  // namespace kelvarn
