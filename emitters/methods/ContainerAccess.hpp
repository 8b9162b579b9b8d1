// Pieces shared by the method emitters: the walk to the chunk of an index,
// the accessors of a tagged type, the tag check and the tag switch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

// The literal that an accessor of `element` returns for "no element": "0"
// for integer elements, "NULL" for pointers.
std::string noElementValue(const FieldSpec& element);

// The head of a container's get and set: declares `t` and `m`, gives up with
// The statement `giveUp` for a negative index or a NULL (empty) `x`, and
// walks `t` forward chunk by chunk until `m` indexes into `t`, giving up
// when the walk is back at the base `x`.
void emitChunkWalk(Emission& e, const TypeRef& container, std::string_view giveUp);

// One accessor (getter or setter) of a tagged type: of a field or function
// pointer of one alternative, or of one common to all alternatives.
struct TaggedAccessor {
  // The alternative; null for a common accessor.
  const TagSpec* tag = nullptr;
  // The field; null for a function pointer.
  const FieldSpec* field = nullptr;
  // The member's name inside an alternative's structure.
  std::string member;
  // The C type of the member, as it stands before a name.
  std::string valueType;
  // The suffix of the accessor's name: (tag, member), or (member) for a
  // common accessor.
  std::vector<std::string> suffix;
};
// The accessors of tagged type `type` in the order they are written (the
// first of two with one method key is kept): per alternative its fields, then
// its function pointers; then the fields common to all alternatives, then
// their common function pointers.
void forEachTaggedAccessor(const TypeRef& type, const std::vector<Alternative>& alternatives,
                           FunctionRef<void(const TaggedAccessor&)> visit);

// The first line of a per-alternative accessor, which reaches the member of
// one alternative directly: the object must carry that alternative's tag, or
// the check stops the program with the accessor's name (`function`) instead
// of reading or writing past a smaller object, in every build.
void emitAlternativeCheck(Emission& e, const TagSpec& tag, std::string_view function);

// The first line of a method that cannot do its work on NULL (`value`, a
// container or tagged object that `new` may have left unset, or a callback;
// `what` says which): the check stops the program with the method's name
// (`function`) instead of reading, writing or calling through NULL, in every
// build.
void emitNotNullCheck(Emission& e, std::string_view value, std::string_view what, std::string_view function);

// The first line of a method that allocates in the context or records a
// store in it: a NULL context stops the program with the method's name, in
// every build.
void emitContextCheck(Emission& e, std::string_view function);

// The dispatch of a common accessor: "switch (GETTAG(x)) {", per alternative
// its case label and `caseBody(alternative)` one level deeper, then the
// "default:" branch, where a tag of no alternative stops the program with
// the accessor's name (`function`), in every build.
void emitTagSwitch(Emission& e, const std::vector<Alternative>& alternatives, std::string_view function,
                   FunctionRef<void(const TagSpec&)> caseBody);

}  // namespace kelvarn
