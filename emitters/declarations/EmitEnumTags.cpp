#include "emitters/declarations/EmitEnumTags.hpp"

namespace kelvarn {

void emitEnumTags(Emission&, const TypeRef&) {}

}  // namespace kelvarn
