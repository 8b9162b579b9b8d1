// Compiles definition text in-process through parser, checks and type
// environment, and runs the declaration emitters (tag enumeration, type
// declarations, collector callbacks, Makefile) over the built-in types and
// the user's types, keeping the ordered parts for inspection.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Emission.hpp"
#include "frontend/BuildTypeModel.hpp"
#include "emitters/types/EmitEnumTags.hpp"
#include "emitters/types/EmitGCfunc.hpp"
#include "emitters/build/EmitMakefile.hpp"
#include "emitters/types/EmitUnionStruct.hpp"
#include "frontend/Checks.hpp"
#include "driver/Compile.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Parser.hpp"

namespace kelvarn::testing {

struct EmittedPart {
  FilePartKey key;
  std::string text;
};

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
  // The keys of one file's parts, "priority sub-key", in output order.
  std::vector<std::string> keys(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& p : parts)
      if (p.key.file == name) out.push_back(std::to_string(p.key.priority) + " " + p.key.subKey);
    return out;
  }
  bool hasFile(const std::string& name) const {
    for (const auto& p : parts)
      if (p.key.file == name) return true;
    return false;
  }
};

// The declaration emitters, in the order of the emitter table.
inline void emitDeclarationParts(Emission& e, const TypeRef& t) {
  emitEnumTags(e, t);
  emitUnionStruct(e, t);
  emitGCfunc(e, t);
  emitMakefile(e, t);
}

// A row of the golden tables: a small definition file and one part with the
// text it must hold (nullopt: the part must not exist); `weak` emits as -w.
struct PartCase {
  const char* name;
  std::string definitions;
  const char* file;
  std::int64_t priority;
  const char* subKey;
  std::optional<std::string> text;
  bool weak = false;
};

inline std::ostream& operator<<(std::ostream& os, const PartCase& c) { return os << c.name; }

// Compiles `text` in-process (parser, naming, checks, type environment),
// runs `action` over the finished environment and hands every kept part, in
// output order, to `keep`.
inline void emitCompiled(const std::string& text, const Options& options,
                         const std::function<void(Emission&, const TypeEnv&)>& action,
                         const std::function<void(const EmitFilePart&)>& keep) {
  const auto stmts = parseDefinitions(text, "types.kv");
  std::ostringstream messages;
  const auto [emitterEnv, rules] = extractNamings(options, stmts);
  const auto env = buildTypeEnv(rules, checkDefinitions(stmts, messages));
  runEmission(
      [&keep](const EmitFilePart& p) {
        keep(p);
        return std::string();
      },
      emitterEnv, [&](Emission& e) { action(e, *env); });
}

// Runs `perType` (by default the declaration emitters) over the built-in
// types and the user's types of `text`.
inline Emitted emitDefinitions(const std::string& text, void (*perType)(Emission&, const TypeRef&) = emitDeclarationParts,
                               const Options& options = Options{}) {
  Emitted out;
  emitCompiled(
      text, options,
      [perType](Emission& e, const TypeEnv& env) {
        for (const auto& def : builtinDeclarations()) perType(e, def.type);
        for (const auto& def : env.defs) perType(e, def.type);
      },
      [&out](const EmitFilePart& p) { out.parts.push_back({p.key, renderEmitItems(p)}); });
  return out;
}

}  // namespace kelvarn::testing
