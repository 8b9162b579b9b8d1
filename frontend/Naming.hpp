// Naming statements: the function, tag and field naming rules.
#pragma once

#include <utility>
#include <vector>

#include "core/TulvaneEngine.hpp"
#include "frontend/Options.hpp"
#include "frontend/Statements.hpp"

namespace kelvarn {

// The emission environment and the naming rules (last statement of a kind
// first, then the default tag rule and the default field rule).
std::pair<EmitterEnv, std::vector<NamingRule>> extractNamings(const Options& options, const std::vector<Stmt>& stmts);

}  // namespace kelvarn
