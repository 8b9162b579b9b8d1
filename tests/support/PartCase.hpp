// The tables that state one emitted part's text each: a row, its name for
// GoogleTest and the check of a row.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "support/EmittedParts.hpp"

namespace kelvarn::testing {

// A row of the tables of parts: a small definition file and one part with
// the text it must hold (nullopt: the part must not exist); `weak` emits as
// -w.
struct PartCase {
  const char* name;
  std::string definitions;
  const char* file;
  std::int64_t priority;
  const char* subKey;
  std::optional<std::string> text;
  bool weak = false;
};

inline std::ostream& operator<<(std::ostream& os, const PartCase& c) { return os << c.name; }

inline std::string partCaseName(const ::testing::TestParamInfo<PartCase>& param) { return param.param.name; }

// Checks the row's part in `out`.
inline void expectPart(const Emitted& out, const PartCase& c) {
  EXPECT_EQ(out.part(c.file, c.priority, c.subKey), c.text)
      << "definitions: " << c.definitions << "\npart: " << c.file << " " << c.priority << " \"" << c.subKey << "\"";
}

}  // namespace kelvarn::testing
