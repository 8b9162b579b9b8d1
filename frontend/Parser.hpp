// The parser of one definition file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/ParseError.hpp"
#include "frontend/Statements.hpp"

namespace kelvarn {

// Parses a whole file; `fileName` is the source name of every position.
std::vector<Stmt> parseDefinitions(std::string_view text, const std::string& fileName);

}  // namespace kelvarn
