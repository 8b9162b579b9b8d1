#include "frontend/Parser.hpp"

namespace kelvarn {

std::vector<Stmt> lightuserParser(std::string_view, const std::string&) { return {}; }

}  // namespace kelvarn
