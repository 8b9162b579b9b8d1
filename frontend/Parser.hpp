// The parser of one definition file.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/ParseError.hpp"
#include "frontend/Statements.hpp"

namespace kelvarn {

// The whole text of a definition file, read to its end a buffer at a time.
std::string readDefinitionText(std::istream& in);

// Parses a whole file; `fileName` is the source name of every position.
std::vector<Stmt> parseDefinitions(std::string_view text, const std::string& fileName);

}  // namespace kelvarn
