// The parser of one definition file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Statements.hpp"

namespace kelvarn {

// A parse error: where, and an explanation of what was found and expected.
// It is printed as showSourcePos(pos) + ":" + explanation + "\n".
struct ParseError : std::runtime_error {
  ParseError(SourcePos p, std::string expl)
      : std::runtime_error(showSourcePos(p) + ":" + expl), pos(std::move(p)), explanation(std::move(expl)) {}
  SourcePos pos;
  std::string explanation;
};

// Parses a whole file; `fileName` is the source name of every position.
std::vector<Stmt> parseDefinitions(std::string_view text, const std::string& fileName);

}  // namespace kelvarn
