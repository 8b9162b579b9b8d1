#include "frontend/Checks.hpp"

namespace kelvarn {

std::vector<TypeDefSpec> checkDefinitions(const std::vector<Stmt>& stmts, std::ostream&) {
  std::vector<TypeDefSpec> defs;
  for (const auto& s : stmts)
    if (auto* d = std::get_if<StmtTypeDefSpec>(&s)) defs.push_back(d->def);
  return defs;
}

}  // namespace kelvarn
