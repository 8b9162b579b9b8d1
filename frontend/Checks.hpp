// Macros and the checks of the definitions as a whole.
#pragma once

#include <ostream>
#include <stdexcept>
#include <vector>

#include "frontend/Statements.hpp"

namespace kelvarn {

// A failed check; what() is the name of the step
// ("separateMacroDefs", "checkMacroLoops", "checkCompletenessOfDeclarations").
struct StepFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Separates macros from type definitions, expands the macros and runs the
// checks, writing every offending item to `out`; throws StepFailure when a
// step fails. Returns the expanded type definitions.
std::vector<TypeDefSpec> checkDefinitions(const std::vector<Stmt>& stmts, std::ostream& out);

}  // namespace kelvarn
