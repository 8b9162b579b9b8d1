// The table of emitters, derived from the feature rows (core/FeatureRows.hpp)
// and in their order, which is the order the driver runs them in: the
// fixed files' emitter once per run, then the per-type emitters for every
// type.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn {

// Writes the parts of a feature that are the same for every input.
using FixedFilesEmitter = void (*)(Emission& e);
// Writes the parts of a feature for one type.
using TypeEmitter = void (*)(Emission& e, const TypeRef& type);

// One emitter: exactly one of its functions is set.
struct Emitter {
  std::string_view name;
  std::string_view group;  // the row's group: types, methods, text, tlv, build or runtime
  FixedFilesEmitter writeFixedFiles = nullptr;
  TypeEmitter writeType = nullptr;
};

// Every feature's emitter (a feature that is only listed has none).
std::span<const Emitter> emitters();

// The built-in types, in emission order.
const std::vector<TypeDefSpec>& builtinDeclarations();

// Runs the fixed files' emitters.
void runFixedFileEmitters(Emission& e);
// Runs every per-type emitter, in table order, over `type`.
void runTypeEmitters(Emission& e, const TypeRef& type);

}  // namespace kelvarn
