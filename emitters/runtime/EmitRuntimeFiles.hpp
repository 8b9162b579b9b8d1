// The fixed files of the generated library (memory engine and string type),
// the same for every input: each is written whole as one part.
#pragma once

#include <string_view>

#include "core/Emission.hpp"

namespace kelvarn {

// Writes every fixed file, each as the part (<file>, slot::kFileHead, "").
void emitRuntimeFiles(Emission& e);

// Writes the fixed file named `file` as emitRuntimeFiles does; nothing for a
// name that is not one of them.
void emitRuntimeFile(Emission& e, std::string_view file);

}  // namespace kelvarn
