// The tables of emitted parts: a row names a small definition file and one
// part, whose expected text stands in the table's golden file
// (support/PartGoldens.hpp); its name for GoogleTest and the check of a row.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "support/EmittedParts.hpp"
#include "support/FixedFiles.hpp"
#include "support/PartGoldens.hpp"

namespace kelvarn::testing {

// A row of the tables of parts: a small definition file and one part, whose
// text (or that it must not exist) the table's golden file holds; `weak`
// emits as -w.
struct PartCase {
  const char* name;
  std::string definitions;
  const char* file;
  std::int64_t priority;
  const char* subKey;
  bool weak = false;
};

// A row whose text is a whole generated file, its parts in output order.
struct FileCase {
  const char* name;
  std::string definitions;
  const char* file;
};

inline std::ostream& operator<<(std::ostream& os, const PartCase& c) { return os << c.name; }
inline std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

// The test name of a row (PartCase, FileCase, ...): its name.
inline constexpr auto partCaseName = [](const auto& param) { return std::string(param.param.name); };

// Checks the row's part in `out` against `goldens`; a part that is a fixed
// file stands as the line naming it.
inline void expectPart(PartGoldens& goldens, const Emitted& out, const PartCase& c) {
  SCOPED_TRACE("definitions: " + c.definitions + "\npart: " + c.file + " " + std::to_string(c.priority) + " \"" +
               c.subKey + "\"");
  const std::optional<std::string> found = out.part(c.file, c.priority, c.subKey);
  goldens.check(c.name, found ? std::optional<std::string>(namedIfFixed(*found)) : std::nullopt);
}

// Checks the row's file in `out` against `goldens`; a part that is a fixed file byte for byte stands as the line naming
// it (FixedFiles.hpp).
inline void expectFile(PartGoldens& goldens, const Emitted& out, const FileCase& c) {
  SCOPED_TRACE("definitions: " + c.definitions + "\nfile: " + c.file);
  std::optional<std::string> text;
  if (out.hasFile(c.file)) {
    text.emplace();
    for (const auto& p : out.parts)
      if (p.key.file == c.file) *text += namedIfFixed(p.text);
  }
  goldens.check(c.name, text);
}

}  // namespace kelvarn::testing
