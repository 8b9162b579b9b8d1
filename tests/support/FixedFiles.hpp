// The fixed files of the library (emitters/runtime/*.[ch]) as expected
// output names them: a part whose text is such a file byte for byte stands
// as one line naming it, so that the expected texts hold no copy of a file
// the source tree holds already; a part that differs in any byte shows
// whole.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/RunKelvarn.hpp"

namespace kelvarn::testing {

// The line that stands for a part whose text is the fixed file `source`.
inline std::string fixedFileLine(const std::string& source) {
  return "/* the text of " + source + ", byte for byte */\n";
}

// The fixed files by their text, as the source tree holds them, each with
// its path from the top of the tree.
inline const std::map<std::string, std::string>& fixedFiles() {
  static const std::map<std::string, std::string> byText = [] {
    std::map<std::string, std::string> texts;
    const std::filesystem::path dir = std::filesystem::path(KELVARN_SOURCE_DIR) / "emitters" / "runtime";
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".c" || e.path().extension() == ".h")
        texts.emplace(readFile(e.path()), "emitters/runtime/" + e.path().filename().string());
    return texts;
  }();
  return byText;
}

// `text`, a part's text, or the line naming the fixed file it is.
inline std::string namedIfFixed(const std::string& text) {
  const auto file = fixedFiles().find(text);
  return file == fixedFiles().end() ? text : fixedFileLine(file->second);
}

}  // namespace kelvarn::testing
