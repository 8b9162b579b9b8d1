// The string type's two files as one compilation writes them, taken from the
// emitters themselves: the string emitters' fixed parts and what the type
// declaration emitters write into the two files.
#include "tests/emitters/runtime/string/StringFiles.hpp"

#include "emitters/runtime/EmitRuntimeFiles.hpp"
#include "support/EmittedParts.hpp"

namespace kelvarn::stringtest {
namespace {

bool isStringFile(const std::string& file) { return file == "QLstring.h" || file == "QLstring.c"; }

// The parts of the two files, in output order.
testing::Emitted stringFileEmission() {
  const TypeRef string = TypePrimString{};
  auto all = testing::capture(EmitterEnv{}, [&string](Emission& e) {
    emitRuntimeFile(e, "QLstring.c");
    emitRuntimeFile(e, "QLstring.h");
    testing::runGroups(e, string, {"types"});
  });
  testing::Emitted kept;
  for (auto& p : all.parts)
    if (isStringFile(p.key.file)) kept.parts.push_back(std::move(p));
  return kept;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> stringFileParts() { return stringFileEmission().shown(); }

std::map<std::string, std::string> stringFiles() { return stringFileEmission().files(); }

}  // namespace kelvarn::stringtest
