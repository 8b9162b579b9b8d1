// The mark of a run's definitions, which the generated library puts into the
// name of the symbol that ties every type file to its collector tables.
#pragma once

#include <span>
#include <string>

#include "core/TypeModel.hpp"

namespace kelvarn {

// Sixteen hexadecimal digits of a hash of `defs` as they name things in C:
// their types, tags, fields, names and attributes in order, but not where
// they were written, so that the same definitions give the same mark in any
// file and from any directory.
std::string runStamp(std::span<const TypeDefSpec> defs);

}  // namespace kelvarn
