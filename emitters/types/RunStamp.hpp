// The mark of a run's definitions, which the generated library puts into the
// name of the symbol that ties every type file to its collector tables, and
// the definitions that keep the libraries of two runs out of one program.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/Emission.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

// Sixteen hexadecimal digits of a hash of `defs` as they name things in C:
// their types, tags, fields, names and attributes in order, but not where
// they were written, so that the same definitions give the same mark in any
// file and from any directory.
std::string runStamp(std::span<const TypeDefSpec> defs);

// The prefix of the function that every object of a library defines first.
inline constexpr std::string_view kLinkRulePrefix = "kelvarn_link_one_library_per_program_";

// The first definition of the source `base`.c: the function named
// kLinkRulePrefix + `base`. Two libraries linked into one program define it
// twice, and the linker's first complaint names the rule.
void emitLinkRule(Emission& e, std::string_view base);

}  // namespace kelvarn
