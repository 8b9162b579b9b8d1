// Pieces shared by the container operations and the accessors: the write
// barrier after a pointer store, the walk from a container's base chunk to
// the chunk that holds a given index, and the order in which the accessors
// of a tagged type are written.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

// An action writing a fixed text on the current line.
Action textAction(Emission& e, std::string text);
// A parameter of a generated function whose type and name are fixed texts.
ActionParam textParam(Emission& e, std::string type, std::string name);
// A parameter of the C type of `t` named `name`.
ActionParam typeParam(Emission& e, const TypeRef& t, std::string name);


// The literal that an accessor of `element` returns for "no element": "0"
// for integer elements, "NULL" for pointers.
std::string noElementValue(const FieldSpec& element);

// The head of a container's get and set: declares `t` and `m`, gives up with
// "<giveUp>" for a negative index, and walks `t` forward chunk by chunk until
// `m` indexes into `t`, giving up when the walk is back at the base `x`.
void emitChunkWalk(Emission& e, const TypeRef& container, std::string_view giveUp);

// The accessors of a tagged type in the order they are written (the first of
// two with one method key is kept): per alternative its fields, then its
// function pointers; then the fields common to all alternatives, then their
// common function pointers.
struct TaggedAccessors {
  // (tag, field)
  std::function<void(const TagSpec&, const FieldSpec&)> field;
  // (tag, function-pointer name)
  std::function<void(const TagSpec&, const std::string&)> funcPtr;
  std::function<void(const FieldSpec&)> commonField;
  // (function-pointer name)
  std::function<void(const std::string&)> commonFuncPtr;
};
void forEachTaggedAccessor(const std::vector<Alternative>& alternatives, const TaggedAccessors& accessors);

// The first line of a per-alternative accessor, which reaches the member of
// one alternative directly: the object must carry that alternative's tag, or
// the assertion stops the program with the accessor's name (`name`) instead
// of reading or writing past a smaller object. The type's source gets
// <assert.h> for it.
void emitAlternativeCheck(Emission& e, const TypeRef& type, const TagSpec& tag, const FunctionNameParts& name);

// The dispatch of a common accessor: "switch (GETTAG(x)) {", per alternative
// its case label and `caseBody(alternative)` one level deeper, then the
// "default:" branch that aborts.
void emitTagSwitch(Emission& e, const std::vector<Alternative>& alternatives,
                   const std::function<void(const TagSpec&)>& caseBody);

}  // namespace kelvarn
