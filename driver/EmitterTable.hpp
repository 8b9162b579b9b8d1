// The table of emitters, in the order in which the driver runs them: the
// fixed files' emitter once per run, then the per-type emitters for every type.
#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "core/Emission.hpp"

namespace kelvarn {

using FixedFileEmitter = void (*)(Emission&);
using PerTypeEmitter = void (*)(Emission&, const TypeRef&);

struct NamedEmitter {
  std::string_view name;
  PerTypeEmitter emit;
};

using EmitterEntry = std::variant<FixedFileEmitter, NamedEmitter>;

inline constexpr std::size_t kEmitterCount = 23;
extern const std::array<EmitterEntry, kEmitterCount> emitters;

}  // namespace kelvarn
