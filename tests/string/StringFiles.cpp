/*
 * Writes the string type's files for the string tests: two runtime files, plus hand-written parts
 * standing for what the tag enumeration and structure emitters add. stringFileParts and
 * stringFiles each run this emission with a default environment; the first keeps every part with
 * its shown key, the second joins parts per file.
 */
#include "tests/string/StringFiles.hpp"

#include "emitters/runtime/EmitRuntimeFiles.hpp"

namespace kelvarn::stringtest {

void emitStringFiles(Emission& e) {
  emitRuntimeFile(e, "QLstring.c");
  emitRuntimeFile(e, "QLstring.h");
  // What the tag enumeration and structure emitters write for the string type.
  e.filepart({"QLstring.h", 2, "struct GC_context"}, [&e] { e.l("struct GC_context;"); });
  e.filepart({"QLstring.c", 10, "include 00EnumTags"}, [&e] { e.l("#include \"00EnumTags.h\""); });
  // This priority lies far above the others given here and has an empty sub-key; it carries the
  // header's closing guard line.
  e.filepart({"QLstring.h", 99999999, ""}, [&e] { e.l("#endif /* !QLSTRING_H_INCLUDED */"); });
  e.filepart({"QLstring.c", 2, "include string"}, [&e] {
    e.l("#include \"QLstring.h\"");
    e.l("#define QLstring_CONTAINER_CHUNK_SIZE 13");
  });
}

std::vector<std::pair<std::string, std::string>> stringFileParts() {
  std::vector<std::pair<std::string, std::string>> out;
  const EmitterEnv env{};
  runEmission(
      [&out](const EmitFilePart& p) {
        out.emplace_back(showFilePartKey(p.key), renderEmitItems(p));
        return std::string();
      },
      env, emitStringFiles);
  return out;
}

std::map<std::string, std::string> stringFiles() {
  std::map<std::string, std::string> files;
  const EmitterEnv env{};
  runEmission(
      [&files](const EmitFilePart& p) {
        // operator[] starts a missing file empty, so each file's parts are joined in the order the
        // callback receives them.
        files[p.key.file] += renderEmitItems(p);
        return std::string();
      },
      env, emitStringFiles);
  return files;
}

}  // namespace kelvarn::stringtest
