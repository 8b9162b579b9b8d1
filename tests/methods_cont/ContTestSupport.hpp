// Compiles definition text in-process and runs the container operations and
// accessors (with the tag enumeration and type declarations before them, as
// in the emitter table) over the built-in and the user's types, keeping the
// ordered parts; and the row type of the golden tables.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "declarations/DeclTestSupport.hpp"
#include "emitters/methods/EmitAdd.hpp"
#include "emitters/methods/EmitAddlist.hpp"
#include "emitters/methods/EmitForeach.hpp"
#include "emitters/methods/EmitGet.hpp"
#include "emitters/methods/EmitGettag.hpp"
#include "emitters/methods/EmitLength.hpp"
#include "emitters/methods/EmitRemove.hpp"
#include "emitters/methods/EmitRemoveall.hpp"
#include "emitters/methods/EmitSet.hpp"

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

using testing::PartCase;

// Instantiated with each table of rows.
class MethodPart : public ::testing::TestWithParam<PartCase> {};

inline std::string partCaseName(const ::testing::TestParamInfo<PartCase>& param) { return param.param.name; }

}  // namespace kelvarn::testing
