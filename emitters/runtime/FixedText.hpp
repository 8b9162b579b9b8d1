// Fixed C texts of the generated library are real files in the emitters'
// folders; the build embeds each as `kelvarn_text_<file name as identifier>`
// (GCengine.c -> kelvarn_text_GCengine_c).
#pragma once

#include <string_view>

#include "core/Emission.hpp"

#define KELVARN_FIXED_TEXT(ident) extern const std::string_view kelvarn_text_##ident

namespace kelvarn {

// Writes `text` line by line with `l`, so that a text ending in a line feed
// renders exactly as it stands.
void emitFixedText(Emission& e, std::string_view text);

}  // namespace kelvarn
