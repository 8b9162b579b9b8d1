// The container operations and accessors (with the tag enumeration and type
// declarations before them, as in the emitter table) run over the built-in
// and the user's types of a definition text; and the fixture of the tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "emitters/methods/EmitAdd.hpp"
#include "emitters/methods/EmitAddlist.hpp"
#include "emitters/methods/EmitForeach.hpp"
#include "emitters/methods/EmitGet.hpp"
#include "emitters/methods/EmitGettag.hpp"
#include "emitters/methods/EmitLength.hpp"
#include "emitters/methods/EmitRemove.hpp"
#include "emitters/methods/EmitRemoveall.hpp"
#include "emitters/methods/EmitSet.hpp"
#include "support/PartCase.hpp"

namespace kelvarn::testing {

// The emitters under test in the order of the emitter table.
inline void emitAccessParts(Emission& e, const TypeRef& t) {
  emitEnumTags(e, t);
  emitUnionStruct(e, t);
  emitForeach(e, t);
  emitAdd(e, t);
  emitAddlist(e, t);
  emitRemove(e, t);
  emitRemoveall(e, t);
  emitGet(e, t);
  emitGettag(e, t);
  emitSet(e, t);
  emitLength(e, t);
}

inline Emitted emitAccess(const std::string& text, bool weak = false) {
  Options options;
  options.optWeakNaming = weak;
  return emitDefinitions(text, emitAccessParts, options);
}

// Instantiated with each table of rows.
class MethodPart : public ::testing::TestWithParam<PartCase> {};

}  // namespace kelvarn::testing
