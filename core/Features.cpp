// The rows of the features as data.
#include "core/Features.hpp"

namespace kelvarn {

// The rows are built once, as a function-local static, so the returned span stays valid for the
// whole program.
std::span<const Feature> features() {
// Turns a method token into its enumerator and a comma, so (show) gives "TMethodName::TMshow,". An
// empty list () gives {}.
#define KELVARN_METHOD_VALUE(method) TMethodName::TM##method,
// #emitter turns EnumTags into "EnumTags". The other lists are unpacked string literals, so their
// string_views never dangle.
#define KELVARN_FEATURE_VALUE(emitter, kind, group, methods, names, macros, pieces) \
  Feature{#emitter,                                                                 \
          FeatureKind::kind,                                                        \
          FeatureGroup::group,                                                      \
          {KELVARN_FOR_EACH_IN(KELVARN_METHOD_VALUE, methods)},                     \
          {KELVARN_LIST(names)},                                                    \
          {KELVARN_LIST(macros)},                                                   \
          {KELVARN_LIST(pieces)}},
  static const std::vector<Feature> rows = {KELVARN_FEATURES(KELVARN_FEATURE_VALUE)};
#undef KELVARN_FEATURE_VALUE
#undef KELVARN_METHOD_VALUE
  return rows;
}

std::string_view groupName(FeatureGroup group) {
  // In the order of FeatureGroup.
  static constexpr std::string_view kNames[] = {"types", "methods", "text", "tlv", "build", "runtime"};
  // There is no bounds check, so `group` must be a real enumerator.
  return kNames[static_cast<std::size_t>(group)];
}

}  // namespace kelvarn
