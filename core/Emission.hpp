// The emission writer: every line of generated text goes through here.
//
// An emitter writes whole lines (`line`, with named holes: "$name$") or text
// on the current line (`append`) at the current indent level, and fixed
// multi-line blocks (`block`); `filepart` makes what an action writes a
// part of one output file, keyed by (file name, priority, sub-key).
// Generated C functions are named, called and declared through the
// emission's formatters (`name`, `call`, `function`), which follow the
// naming statements and -w.
//
// Where the parts are kept is core/PartStore.hpp; how the kept parts are
// chosen and ordered, core/PartOrder.hpp; the compiler runs emissions on
// several threads in driver/RunEmissions.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/FunctionRef.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

class Emission;
class PartStore;

// (method, type, name suffix parts): names one generated C function.
struct FunctionNameParts {
  TMethodName method;
  TypeRef type;
  std::vector<std::string> suffix;
};

// A parameter of a generated function: its type text as it stands before
// the name ("int ", "struct Foo *"), then its name.
struct Param {
  std::string type;
  std::string name;
};

// A hole of a line template: "$name$" in the template stands for `value`.
struct Hole {
  std::string_view name;
  std::string_view value;
};

// The formatters of an emission.
struct EmitterEnv {
  // Writes one generated function: its prototype and its definition, whose
  // body `body` writes (starting after the parameter list).
  std::function<void(Emission&, std::string_view ret, const FunctionNameParts&, std::span<const Param>,
                     FunctionRef<void()> body)>
      declare;
  // The C name of a generated function.
  std::function<std::string(const FunctionNameParts&)> name;
  // Weak naming (-w): every generated function is a weak wrapper of its
  // body, "orig" + its name, and the library's own calls go to the bodies,
  // so that a program's definition of a public function changes the
  // program's calls of it and none of the library's.
  bool weak = false;
  // The mark of the run's definitions (hexadecimal digits, equal for equal
  // definitions), which names the symbol that ties every type file of a
  // library to its collector tables.
  std::string runStamp;
};

// Where a part goes: its file, and its place there (by priority, then
// sub-key). Of several parts with one key, the one written first is kept.
struct FilePartKey {
  std::string file;
  std::int64_t priority = 0;
  std::string subKey;
  friend bool operator==(const FilePartKey&, const FilePartKey&) = default;
};

// One part of an output file as text: every line of the part, each but the
// last followed by a line feed (`text`), and whether anything was written
// into it (`hasItems`).
struct EmitFilePart {
  FilePartKey key;
  std::string text;
  bool hasItems = false;
};

class Emission {
 public:
  // An emission that keeps its parts itself.
  explicit Emission(const EmitterEnv& env);
  // An emission whose parts go into `parts`, which must outlive it.
  Emission(const EmitterEnv& env, PartStore& parts);
  Emission(const Emission&) = delete;
  Emission& operator=(const Emission&) = delete;
  ~Emission();

  const EmitterEnv& env() const { return env_; }
  int level() const { return level_; }

  // A new line at the current level: `text`, in which every "$name$" is
  // replaced by the value of the hole of that name (a template with holes
  // may name each hole any number of times; "$$" stands for "$"). Without
  // holes the text is written as it stands.
  void line(std::string_view text, std::initializer_list<Hole> holes = {});
  // Text on the current line, holes as for `line`.
  void append(std::string_view text, std::initializer_list<Hole> holes = {});
  // A fixed block of lines, written with `line` one by one. A raw string
  // may begin with a line feed and end with a line of blanks; both are
  // dropped. The indentation that all its lines share is dropped too; every
  // further two blanks (or one TAB) put a line one level deeper. A blank
  // line is written as an empty line at the current level.
  void block(std::string_view text, std::initializer_list<Hole> holes = {});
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
  // the parts made inside `body`, and `body` starts at level 0. Text
  // written outside every part is dropped.
  template <class F>
  void filepart(FilePartKey key, F&& body) {
    struct Restore {
      Emission& e;
      std::uint32_t part;
      int level;
      ~Restore() { e.endPart(part, level); }
    } restore{*this, beginPart(key), level_};
    level_ = 0;
    body();
  }

  // As `filepart`, for a part whose text is the same wherever it is written
  // and which makes no other part (a fixed text, a file's head or end): the
  // body runs only the first time this emission writes the key, since of
  // parts of one key the first written is the one kept. Many emitters of
  // every type write the library header's fixed parts.
  template <class F>
  void fixedPart(const FilePartKey& key, F&& body) {
    if (claimFixedPart(key)) filepart(key, std::forward<F>(body));
  }
  // Whether `key` is new to fixedPart in this emission; notes it. A group
  // of fixed parts always written together may be claimed by one key.
  bool claimFixedPart(const FilePartKey& key);

  // The C name of a generated function.
  std::string name(const FunctionNameParts& function) const { return env_.name(function); }
  std::string name(TMethodName method, const TypeRef& type, std::vector<std::string> suffix = {}) const;
  // A call of a generated function: "<name>(cx, <arg>, ...)".
  std::string call(TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                   std::initializer_list<std::string_view> args) const;
  std::string call(TMethodName method, const TypeRef& type, std::initializer_list<std::string_view> args) const {
    return call(method, type, {}, args);
  }
  // Declares and defines a generated function; `body` writes its body.
  void function(std::string_view ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                std::span<const Param> params, FunctionRef<void()> body);
  void function(std::string_view ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                std::initializer_list<Param> params, FunctionRef<void()> body) {
    function(ret, method, type, std::move(suffix), std::span<const Param>(params.begin(), params.size()), body);
  }

  // Declares and defines a function that only the library's own files call
  // (a walk's step, a direct function): as `function`, but its prototype
  // goes to the library's own header (kLibraryHeader), which no user
  // includes, instead of its type's header.
  void libraryFunction(std::string_view ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                       std::span<const Param> params, FunctionRef<void()> body);
  void libraryFunction(std::string_view ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                       std::initializer_list<Param> params, FunctionRef<void()> body) {
    libraryFunction(ret, method, type, std::move(suffix), std::span<const Param>(params.begin(), params.size()), body);
  }
  // Whether the function being declared is one of the library's own.
  bool declaringLibraryFunction() const { return libraryFunction_; }

  // Declares and defines a generated function as `function`, its code
  // starting a line of the instruction cache: a short hot loop in it then
  // keeps its place against fetch boundaries wherever the linker puts it.
  void alignedFunction(std::string_view ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                       std::span<const Param> params, FunctionRef<void()> body);
  // Whether the function being declared is to be aligned so.
  bool declaringAlignedFunction() const { return alignedFunction_; }

  // The parts written so far, in the order their `filepart` calls began;
  // repeated keys are still there.
  std::vector<EmitFilePart> parts() const;

 private:
  // Begins the part of `key`; returns the part that was being written.
  std::uint32_t beginPart(const FilePartKey& key);
  // Goes on writing `part`, the one that was being written, at `level`.
  void endPart(std::uint32_t part, int level);
  // `text` with its holes filled, in scratch_.
  std::string_view fill(std::string_view text, std::initializer_list<Hole> holes);
  // Declares and defines a function as `function` with `flag` set.
  void functionWith(bool& flag, std::string_view ret, TMethodName method, const TypeRef& type,
                    std::vector<std::string> suffix, std::span<const Param> params, FunctionRef<void()> body);

  const EmitterEnv& env_;
  int level_ = 0;
  bool libraryFunction_ = false;
  bool alignedFunction_ = false;
  std::string scratch_;                         // a line being filled
  std::unordered_set<std::string> fixedParts_;  // the keys fixedPart has written
  std::unique_ptr<PartStore> ownParts_;
  PartStore& parts_;
};

// The text of a part as it stands in its file: with a closing line feed
// when anything was written into it.
std::string renderEmitItems(const EmitFilePart& part);

// ("Foo.h",110,"TMadd")
std::string showFilePartKey(const FilePartKey& k);

// The header that the library's own files share and a user's program never
// includes: the walks' machinery and the prototypes of the functions the
// files call of each other (libraryFunction).
inline constexpr std::string_view kLibraryHeader = "00Library.h";

// Writes a fixed text (a file of the library kept as it stands) into the
// current part, line by line.
void emitFixedText(Emission& e, std::string_view text);

}  // namespace kelvarn
