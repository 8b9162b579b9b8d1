// The features of the generated library as data, one per row of
// core/FeatureRows.hpp, in the same order.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/TypeModel.hpp"

namespace kelvarn {

enum class FeatureKind { once, perType, listed };
enum class FeatureGroup { types, methods, text, tlv, build, runtime };

struct Feature {
  std::string_view emitter;
  FeatureKind kind;
  FeatureGroup group;
  std::vector<TMethodName> methods;
  std::vector<std::string_view> names;
  std::vector<std::string_view> macros;
  std::vector<std::string_view> pieces;
};

// Every feature, in the order of the rows.
std::span<const Feature> features();

// "types", "methods", ...
std::string_view groupName(FeatureGroup group);

}  // namespace kelvarn
