// Building the finished type environment from the checked definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/TypeModel.hpp"

namespace kelvarn {

// The finished environment. Every resolved TypeName points into `byName`,
// whose lists point at the bodies in `defs`; neither is changed once built
// (but for the bodies' text starts, decided by the driver before the
// emissions), so the environment is shared read-only and never copied.
struct TypeEnv {
  std::vector<TypeDefSpec> defs;  // environment order
  std::unordered_map<std::string, std::vector<const TypeDefBody*>> byName;
  // The work of answering the questions about the graph of the definitions
  // (answerTypeGraph): one per type, field and edge visited.
  std::uint64_t graphVisits = 0;

  TypeEnv() = default;
  TypeEnv(const TypeEnv&) = delete;
  TypeEnv& operator=(const TypeEnv&) = delete;
};

// Rebuilds every definition: alternatives numbered from 1 with their TLV
// numbers, C tag names, literals and member names; fields numbered from 1 and
// named; every type reference pointed at the definitions of its name.
// `rules` holds the global tag and field rules (the first of each kind wins).
// The definitions are taken over (pass a copy to keep them). They are
// rebuilt in runs, each on its own: `forEach(count, work)` runs `work(i)` for
// every i in [0, count) in any order, perhaps on several threads at once; an
// empty one runs them in turn.
using ForEachIndex = std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;
std::unique_ptr<const TypeEnv> buildTypeEnv(const std::vector<NamingRule>& rules, std::vector<TypeDefSpec> definitions,
                                            const ForEachIndex& forEach = {});

// One number of a C-like enumeration, and whether it was written.
struct EnumNumber {
  std::int64_t value = 0;
  bool isExplicit = false;
  friend bool operator==(const EnumNumber&, const EnumNumber&) = default;
};

// Numbers like a C enum: a present value is taken as it is and the count goes
// on after it; an absent one takes the current count. The count starts at
// `start`.
std::vector<EnumNumber> createCLikeEnumSequence(const std::vector<std::optional<std::int64_t>>& values,
                                                std::int64_t start);

}  // namespace kelvarn
