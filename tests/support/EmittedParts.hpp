// Runs emitters in-process and keeps what they write, part by part in output
// order: over an action of the test's own, or over definition text taken
// through the front end (parser, naming statements, checks, type
// environment) the way the compiler does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/PartOrder.hpp"
#include "driver/Compile.hpp"
#include "driver/EmitterTable.hpp"
#include "emitters/types/RunStamp.hpp"
#include "frontend/BuildTypeModel.hpp"
#include "frontend/Checks.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Parser.hpp"

namespace kelvarn::testing {

struct EmittedPart {
  FilePartKey key;
  std::string text;
};

// (key as showFilePartKey shows it, text) of parts.
using Parts = std::vector<std::pair<std::string, std::string>>;

class Emitted {
 public:
  std::vector<EmittedPart> parts;  // output order

  // The text of the part with this key, or nothing when there is none.
  std::optional<std::string> part(const std::string& file, std::int64_t priority, const std::string& subKey) const {
    for (const auto& p : parts)
      if (p.key == FilePartKey{file, priority, subKey}) return p.text;
    return std::nullopt;
  }
  // The whole file as the driver writes it.
  std::string file(const std::string& name) const {
    std::string out;
    for (const auto& p : parts)
      if (p.key.file == name) out += p.text;
    return out;
  }
  // File name -> whole file.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& p : parts) out[p.key.file] += p.text;
    return out;
  }
  bool hasFile(const std::string& name) const {
    for (const auto& p : parts)
      if (p.key.file == name) return true;
    return false;
  }
  // The keys of one file's parts, "priority sub-key", in output order.
  std::vector<std::string> keys(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& p : parts)
      if (p.key.file == name) out.push_back(std::to_string(p.key.priority) + " " + p.key.subKey);
    return out;
  }
  // The sub-keys of one file's parts of one priority that begin with `prefix`.
  std::vector<std::string> subKeys(const std::string& file, std::int64_t priority, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& p : parts)
      if (p.key.file == file && p.key.priority == priority && p.key.subKey.starts_with(prefix))
        out.push_back(p.key.subKey);
    return out;
  }
  // The number of parts of `file` whose sub-key begins with `prefix`.
  std::size_t count(const std::string& file, const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& p : parts)
      if (p.key.file == file && p.key.subKey.starts_with(prefix)) ++n;
    return n;
  }
  // Every part as (shown key, text).
  Parts shown() const {
    Parts out;
    for (const auto& p : parts) out.emplace_back(showFilePartKey(p.key), p.text);
    return out;
  }
};

// Every part that an emission with `env` running `action` keeps.
inline Emitted capture(const EmitterEnv& env, const std::function<void(Emission&)>& action) {
  Emitted out;
  runEmission(
      [&out](const EmitFilePart& p) {
        out.parts.push_back({p.key, renderEmitItems(p)});
        return std::string();
      },
      env, action);
  return out;
}

// Takes `text` through the front end (as "types.kv") and runs `action`
// over the finished type environment, with the formatters the naming
// statements and `options` give.
inline void compileDefinitions(const std::string& text, const Options& options,
                               const std::function<void(const EmitterEnv&, const TypeEnv&)>& action) {
  const auto stmts = parseDefinitions(text, "types.kv");
  std::ostringstream messages;
  auto [emitterEnv, rules] = extractNamings(options.optWeakNaming, stmts);
  const auto env = buildTypeEnv(rules, checkDefinitions(stmts, messages));
  emitterEnv.runStamp = runStamp(env->defs);
  action(emitterEnv, *env);
}

// Runs `action` over the type environment of `text` (see
// compileDefinitions) and keeps the parts it writes.
inline Emitted emitCompiled(const std::string& text, const Options& options,
                            const std::function<void(Emission&, const TypeEnv&)>& action) {
  Emitted out;
  compileDefinitions(text, options, [&](const EmitterEnv& emitterEnv, const TypeEnv& env) {
    out = capture(emitterEnv, [&](Emission& e) { action(e, env); });
  });
  return out;
}

// Every part that the whole emitter table writes for `text`, in the order
// written, a key written twice standing twice.
inline std::vector<EmittedPart> writtenParts(const std::string& text, const Options& options = Options{}) {
  std::vector<EmittedPart> out;
  compileDefinitions(text, options, [&](const EmitterEnv& emitterEnv, const TypeEnv& env) {
    Emission e(emitterEnv);
    emitDeclarations(e, env);
    for (const auto& p : e.parts()) out.push_back({p.key, renderEmitItems(p)});
  });
  return out;
}

// Groups of feature rows (core/FeatureRows.hpp) whose emitters a test runs.
using Groups = std::vector<std::string_view>;

// The declaration emitters: tag enumeration, structures, collector tables,
// Makefile.
inline const Groups kDeclarationGroups = {"types", "build"};

// Runs the per-type emitters of the feature rows of `groups` over `t`, in
// the order of the emitter table.
inline void runGroups(Emission& e, const TypeRef& t, const Groups& groups) {
  for (const Emitter& emitter : emitters())
    if (emitter.writeType && std::find(groups.begin(), groups.end(), emitter.group) != groups.end())
      emitter.writeType(e, t);
}

// Runs the emitters of `groups` (by default the declaration emitters) over
// the built-in types and the user's types of `text`.
inline Emitted emitDefinitions(const std::string& text, const Groups& groups = kDeclarationGroups,
                               const Options& options = Options{}) {
  return emitCompiled(text, options, [&groups](Emission& e, const TypeEnv& env) {
    for (const auto& def : builtinDeclarations()) runGroups(e, def.type, groups);
    for (const auto& def : env.defs) runGroups(e, def.type, groups);
  });
}

// Runs the whole emitter table over `text`, with -w when `weak`.
inline Emitted emitAll(const std::string& text, bool weak = false) {
  Options options;
  options.optWeakNaming = weak;
  return emitCompiled(text, options, [](Emission& e, const TypeEnv& env) { emitDeclarations(e, env); });
}

}  // namespace kelvarn::testing
