// Macros and the checks of the definitions as a whole.
#pragma once

#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "frontend/Statements.hpp"

namespace kelvarn {

// A failed check; what() is the name of the step
// ("separateMacroDefs", "checkMacroLoops", "checkCompletenessOfDeclarations").
struct StepFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An accepted macro: its name and its items (the macro's position is not
// kept).
struct MacroDef {
  TypeRef name;
  std::vector<MacroItem> items;
};
using MacroTable = std::vector<MacroDef>;

// Splits the statements into type definitions and macros, both in input
// order. Reports every definition or macro whose name is taken already or is
// a built-in type, then fails with "separateMacroDefs".
std::pair<std::vector<TypeDefSpec>, MacroTable> separateMacroDefs(std::vector<Stmt> stmts, std::ostream& out);

// Replaces every field of a tagged alternative whose type names a macro by
// the macro's fields, the macro's string literals becoming postfixes of the
// preceding field or, before any field, part of the tag name. A macro is not
// expanded inside its own expansion. Containers are returned unchanged.
std::vector<TypeDefSpec> expandMacros(const MacroTable& table, std::vector<TypeDefSpec> definitions);

// Reports every field whose type still names a macro, then fails with
// "checkMacroLoops".
void checkMacroLoops(const MacroTable& table, const std::vector<TypeDefSpec>& definitions, std::ostream& out);

// Reports every field type, and every type of a tagged alternative's
// function pointer, that is neither built in nor defined, then fails with
// "checkCompletenessOfDeclarations".
void checkCompletenessOfDeclarations(const std::vector<TypeDefSpec>& definitions, std::ostream& out);

// The four steps in order; returns the expanded type definitions.
std::vector<TypeDefSpec> checkDefinitions(std::vector<Stmt> stmts, std::ostream& out);

}  // namespace kelvarn
