#include "emitters/declarations/EmitMakefile.hpp"

namespace kelvarn {

void emitMakefile(Emission&, const TypeRef&) {}

}  // namespace kelvarn
