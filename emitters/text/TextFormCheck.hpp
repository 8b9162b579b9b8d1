// The check of the text form of the definitions: a literal that the reader
// would take for an absent value is refused; where the text form cannot
// tell two values apart, a warning says so.
#pragma once

#include <string>
#include <vector>

#include "core/TypeModel.hpp"

namespace kelvarn::textform {

struct Finding {
  const TypeDefSpec* definition;
  std::string message;  // beginning with the position
  bool error;
};

// The findings over the definitions, in their order.
std::vector<Finding> checkTextForm(const std::vector<TypeDefSpec>& defs);

}  // namespace kelvarn::textform
