// The emitter table, made from the feature rows: each row's emitter is
// declared here as its kind says, so a new feature needs no line here.
#include "driver/EmitterTable.hpp"

#include <array>

#include "core/FeatureRows.hpp"

namespace kelvarn {

// Each feature row names its kind as a bare token, and token pasting picks the matching
// KELVARN_DECLARE_ macro. A once row declares emit<emitter>(Emission&), a perType row declares
// emit<emitter>(Emission&, const TypeRef&), and a listed row declares nothing.
#define KELVARN_DECLARE_once(emitter) void emit##emitter(Emission& e);
#define KELVARN_DECLARE_perType(emitter) void emit##emitter(Emission& e, const TypeRef& type);
#define KELVARN_DECLARE_listed(emitter)
#define KELVARN_FEATURE_DECLARATION(emitter, kind, group, methods, names, macros, pieces) \
  KELVARN_DECLARE_##kind(emitter)
KELVARN_FEATURES(KELVARN_FEATURE_DECLARATION)
#undef KELVARN_FEATURE_DECLARATION

namespace {

#define KELVARN_ENTRY_once(emitter, group) Emitter{#emitter, #group, &emit##emitter, nullptr},
#define KELVARN_ENTRY_perType(emitter, group) Emitter{#emitter, #group, nullptr, &emit##emitter},
#define KELVARN_ENTRY_listed(emitter, group)
#define KELVARN_FEATURE_ENTRY(emitter, kind, group, methods, names, macros, pieces) KELVARN_ENTRY_##kind(emitter, group)
// The entry macros choose by kind in the same way. A once row sets only the fixed-files pointer, a
// perType row sets only the per-type pointer, and a listed row adds no entry. The table therefore
// holds the once and perType rows in row order, and std::to_array takes its size from them.
const auto kEmitters = std::to_array<Emitter>({KELVARN_FEATURES(KELVARN_FEATURE_ENTRY)});
#undef KELVARN_FEATURE_ENTRY

}  // namespace

std::span<const Emitter> emitters() { return kEmitters; }

const std::vector<TypeDefSpec>& builtinDeclarations() {
  static const std::vector<TypeDefSpec> builtins = [] {
    std::vector<TypeDefSpec> v;
    // Ten integer types: the signed ones, then the unsigned ones, each with bits 0, 64, 32, 16 and
    // 8. The string type follows. The lambda runs once, on the first call.
    const std::pair<bool, int> ints[] = {{true, 0},  {true, 64},  {true, 32},  {true, 16},  {true, 8},
                                         {false, 0}, {false, 64}, {false, 32}, {false, 16}, {false, 8}};
    for (auto [isSigned, bits] : ints) v.push_back(TypeDefSpec{TypePrimInt{isSigned, bits}, TypeDefNormal{}});
    v.push_back(TypeDefSpec{TypePrimString{}, TypeDefNormal{}});
    return v;
  }();
  return builtins;
}

void runFixedFileEmitters(Emission& e) {
  // Every entry sets exactly one pointer, so this null test runs the once emitters and
  // runTypeEmitters runs the rest, each in table order.
  for (const Emitter& emitter : kEmitters)
    if (emitter.writeFixedFiles) emitter.writeFixedFiles(e);
}

void runTypeEmitters(Emission& e, const TypeRef& type) {
  for (const Emitter& emitter : kEmitters)
    if (emitter.writeType) emitter.writeType(e, type);
}

}  // namespace kelvarn
