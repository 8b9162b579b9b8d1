/*
 * Builds a heap-held TypeEnv whose defs are a copy of the given definitions, kept in their order.
 */
#include "core/TulvaneTypeEnvBuild.hpp"

namespace kelvarn {

std::unique_ptr<const TypeEnv> buildTypeEnv(const std::vector<NamingRule>&, const std::vector<TypeDefSpec>& definitions) {
  auto env = std::make_unique<TypeEnv>();
  env->defs = definitions;
  return env;
}

}  // namespace kelvarn
