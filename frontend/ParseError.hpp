// The error of a failed parse, raised by the lexer's error() and the parser.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "core/TypeModel.hpp"

namespace kelvarn {

// A parse error: where, and an explanation of what was found and expected.
// It is printed as showSourcePos(pos) + ":" + explanation + "\n".
struct ParseError : std::runtime_error {
  ParseError(SourcePos p, std::string expl)
      : std::runtime_error(showSourcePos(p) + ":" + expl), pos(std::move(p)), explanation(std::move(expl)) {}
  SourcePos pos;
  std::string explanation;
};

}  // namespace kelvarn
