// Compiles definition text in-process (parser, naming, checks, type
// environment) and runs the whole emitter table over it, keeping every part
// by its key for the checks of single parts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "declarations/DeclTestSupport.hpp"
#include "driver/Compile.hpp"

namespace kelvarn::testing {

class EmittedParts {
 public:
  std::optional<std::string> part(const std::string& file, std::int64_t priority, const std::string& subKey) const {
    auto it = parts_.find({file, priority, subKey});
    if (it == parts_.end()) return std::nullopt;
    return it->second;
  }
  // The sub-keys of one file's parts of one priority that begin with `prefix`.
  std::vector<std::string> subKeys(const std::string& file, std::int64_t priority, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& [key, text] : parts_)
      if (std::get<0>(key) == file && std::get<1>(key) == priority && std::get<2>(key).starts_with(prefix))
        out.push_back(std::get<2>(key));
    return out;
  }
  void add(const FilePartKey& k, std::string text) { parts_.emplace(std::tuple{k.file, k.priority, k.subKey}, std::move(text)); }

 private:
  std::map<std::tuple<std::string, std::int64_t, std::string>, std::string> parts_;
};

// Runs the whole emitter table over `text`, with -w when `weak`.
inline EmittedParts emitAll(const std::string& text, bool weak = false) {
  Options options;
  options.optWeakNaming = weak;
  EmittedParts out;
  emitCompiled(
      text, options, [](Emission& e, const TypeEnv& env) { emitDeclarations(e, env); },
      [&out](const EmitFilePart& p) { out.add(p.key, renderEmitItems(p)); });
  return out;
}

}  // namespace kelvarn::testing
