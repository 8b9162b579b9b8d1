#include "frontend/Naming.hpp"

namespace kelvarn {

std::pair<EmitterEnv, std::vector<NamingRule>> extractNamings(const Options&, const std::vector<Stmt>&) {
  return {EmitterEnv{}, {}};
}

}  // namespace kelvarn
