// The table of the library's fixed files and the one emitter that writes them.
#include "emitters/runtime/EmitRuntimeFiles.hpp"

#include <cstdint>

#include "core/FileSlots.hpp"

// The fixed texts are the real files of this folder; the build embeds each as
// `kelvarn_text_<file name as identifier>` (GCengine.c -> kelvarn_text_GCengine_c).
#define KELVARN_FIXED_TEXT(ident) extern const std::string_view kelvarn_text_##ident

KELVARN_FIXED_TEXT(GCengine_c);
KELVARN_FIXED_TEXT(GCengine_h);
KELVARN_FIXED_TEXT(GCapi_h);
KELVARN_FIXED_TEXT(QLstring_c);
KELVARN_FIXED_TEXT(QLstring_h);

namespace kelvarn {

namespace {

struct RuntimeFile {
  std::string_view file;
  const std::string_view& text;
  std::int64_t slot;
};

// Every fixed file stands first in its output file. The string type's
// parts follow its fixed texts: in QLstring.c the includes and the reader,
// in QLstring.h the context declaration and the reader's prototype, and the
// closing of the include guard that the fixed header leaves open.
const RuntimeFile kRuntimeFiles[] = {
    {"GCengine.c", kelvarn_text_GCengine_c, slot::kFileHead}, {"GCengine.h", kelvarn_text_GCengine_h, slot::kFileHead},
    {"GCapi.h", kelvarn_text_GCapi_h, slot::kFileHead},       {"QLstring.c", kelvarn_text_QLstring_c, slot::kFileHead},
    {"QLstring.h", kelvarn_text_QLstring_h, slot::kFileHead},
};

void emitRow(Emission& e, const RuntimeFile& row) {
  e.filepart({std::string(row.file), row.slot, ""}, [&] { emitFixedText(e, row.text); });
}

}  // namespace

void emitRuntimeFiles(Emission& e) {
  for (const RuntimeFile& row : kRuntimeFiles) emitRow(e, row);
}

void emitRuntimeFile(Emission& e, std::string_view file) {
  for (const RuntimeFile& row : kRuntimeFiles)
    if (row.file == file) emitRow(e, row);
}

}  // namespace kelvarn
