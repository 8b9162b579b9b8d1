// The emission engine: every line of generated text goes through here.
//
// An emitter appends lines (`l`) and text (`c`) at the current indent level;
// `filepart` makes the output of an action a part of one output file, keyed
// by (file name, priority, sub-key). `runTulvane` runs a whole emission,
// keeps the first part of every key, orders the parts and hands them to a
// callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TulvaneTypeEnv.hpp"

namespace kelvarn {

class Emission;

// An emission action: writes through the Emission it was made for.
using Action = std::function<void()>;

// (method, type, name suffix parts): names one generated C function.
struct FunctionNameParts {
  TMethodName method;
  TypeRef type;
  std::vector<std::string> suffix;
};

// A parameter of a generated function: its type text, then its name.
struct Param {
  Action type;
  Action name;
};

// The three formatters of an emission.
struct EmitterEnv {
  std::function<void(Emission&, const Action& ret, const FunctionNameParts&, const std::vector<Param>&,
                     const Action& body)>
      emitDeclFormatter;
  std::function<void(Emission&, const FunctionNameParts&, const std::vector<Action>& args)> emitCallFormatter;
  std::function<void(Emission&, const FunctionNameParts&)> emitNameFormatter;
};

struct FilePartKey {
  std::string file;
  std::int64_t priority = 0;
  std::string subKey;
  friend bool operator==(const FilePartKey&, const FilePartKey&) = default;
};

// ("Foo.h",110,"TMadd")
std::string showFilePartKey(const FilePartKey& k);

// One part of an output file. Its items are kept rendered: every `l` starts
// a new line (TABs of its level, then its text), `c` continues the line, and
// the rendered text ends with a line feed when the part has any item.
struct EmitFilePart {
  FilePartKey key;
  std::string text;
  bool hasItems = false;
};

// The text of a part.
std::string renderEmitItems(const EmitFilePart& part);

class Emission {
 public:
  explicit Emission(const EmitterEnv& env) : env_(env) {}
  Emission(const Emission&) = delete;
  Emission& operator=(const Emission&) = delete;

  const EmitterEnv& env() const { return env_; }
  int level() const { return level_; }

  // A new line at the current level that begins with `text`.
  void l(std::string_view text);
  // Text on the current line.
  void c(std::string_view text);
  // Runs `action` one level deeper.
  template <class F>
  void indent(F&& action) {
    ++level_;
    struct Restore {
      int& lv;
      ~Restore() { --lv; }
    } restore{level_};
    action();
  }
  // Makes what `body` writes a part of its own; the part is listed before
  // the parts made inside `body`, and `body` starts at level 0.
  void filepart(FilePartKey key, const std::function<void()>& body);

  void emitFunName(const FunctionNameParts& name);
  void emitFunCall(TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                   const std::vector<Action>& args);
  void emitFunDecl(const Action& ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                   const std::vector<Param>& params, const Action& body);

  // The parts written so far, in the order their `filepart` calls began;
  // repeated keys are still there (sortFileParts drops them).
  std::vector<EmitFilePart>& parts() { return parts_; }

 private:
  static constexpr std::size_t kOutside = static_cast<std::size_t>(-1);

  const EmitterEnv& env_;
  int level_ = 0;
  std::size_t current_ = kOutside;  // index of the part being written
  std::vector<EmitFilePart> parts_;
};

// Keeps the first part of every key and sorts the kept parts by base name,
// extension (descending), priority, sub-key.
void sortFileParts(std::vector<EmitFilePart>& parts);

// Runs `action` with `env` and hands every kept part, in output order, to
// `callback`; returns the callback's results.
std::vector<std::string> runTulvane(const std::function<std::string(const EmitFilePart&)>& callback,
                                    const EmitterEnv& env, const std::function<void(Emission&)>& action);

}  // namespace kelvarn
