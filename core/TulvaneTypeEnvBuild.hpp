// Building the finished type environment from the checked definitions.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/TulvaneTypeEnv.hpp"

namespace kelvarn {

// The finished environment. Every resolved TypeName points into `byName`,
// whose lists point at the bodies in `defs`; neither is changed once built,
// so the environment is shared read-only and never copied.
struct TypeEnv {
  std::vector<TypeDefSpec> defs;  // environment order
  std::unordered_map<std::string, std::vector<const TypeDefBody*>> byName;

  TypeEnv() = default;
  TypeEnv(const TypeEnv&) = delete;
  TypeEnv& operator=(const TypeEnv&) = delete;
};

std::unique_ptr<const TypeEnv> buildTypeEnv(const std::vector<NamingRule>& rules,
                                            const std::vector<TypeDefSpec>& definitions);

}  // namespace kelvarn
