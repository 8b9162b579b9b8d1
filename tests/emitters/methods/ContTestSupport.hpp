// The methods (container operations, accessors, constructors, ...) with the
// type declarations, run over the built-in and the user's types of a
// definition text; and the fixture of the tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/PartCase.hpp"

namespace kelvarn::testing {

inline Emitted emitAccess(const std::string& text, bool weak = false) {
  Options options;
  options.optWeakNaming = weak;
  return emitDefinitions(text, {"types", "methods"}, options);
}

// The expected text of every row of both tables.
inline PartGoldens methodGoldens("emitters/methods/MethodParts.parts");

// Instantiated with each table of rows.
class MethodPart : public ::testing::TestWithParam<PartCase> {};

}  // namespace kelvarn::testing
