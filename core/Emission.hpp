// The emission engine: every line of generated text goes through here.
//
// An emitter writes whole lines (`line`, with named holes: "$name$") or text
// on the current line (`append`) at the current indent level, and fixed
// multi-line blocks (`block`); `filepart` makes what an action writes a
// part of one output file, keyed by (file name, priority, sub-key).
// Generated C functions are named, called and declared through the
// emission's formatters (`name`, `call`, `function`), which follow the
// naming statements and -w. `runEmission` runs a whole emission, keeps the
// first part of every key, orders the parts and hands them to a callback;
// `runEmissions` does the same for a sequence of actions that may run on
// several threads, and hands back whole files.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Parallel.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

class Emission;

// A non-owning reference to a callable, for bodies that are only called
// while the call that receives them runs.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  // Any callable but a FunctionRef itself (so that copies stay copies).
  template <class F>
  static constexpr bool kAccepts =
      !std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>;

  // Implicit on purpose, like std::function.
  template <class F, std::enable_if_t<kAccepts<F>, int> = 0>
  FunctionRef(F&& f)
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_(&invoke<std::remove_reference_t<F>>) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  template <class F>
  static R invoke(void* object, Args... args) {
    return (*static_cast<F*>(object))(std::forward<Args>(args)...);
  }

  void* object_;
  R (*call_)(void*, Args...);
};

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
  // The mark of the run's definitions (hexadecimal digits, equal for equal
  // definitions), which names the symbol that ties every type file of a
  // library to its collector tables.
  std::string runStamp;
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

class EmittedFiles;
class TextStore;

class Emission {
 public:
  explicit Emission(const EmitterEnv& env);
  // An emission whose text goes into `store`, which it may share with other
  // emissions that run on the same thread, and which must outlive it.
  Emission(const EmitterEnv& env, TextStore& store);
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
  // the parts made inside `body`, and `body` starts at level 0.
  template <class F>
  void filepart(FilePartKey key, F&& body) {
    struct Restore {
      Emission& e;
      std::uint32_t part;
      int level;
      ~Restore() { e.resume(part, level); }
    } restore{*this, current_, level_};
    beginPart(key.file, key.priority, key.subKey);
    body();
  }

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

  // The parts written so far, in the order their `filepart` calls began;
  // repeated keys are still there.
  std::vector<EmitFilePart> parts() const;

 private:
  friend class EmittedFiles;
  friend class Streamer;
  friend class BlockPool;
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
  static constexpr std::uint32_t kChunkBits = 12;  // parts per chunk: 4096

  // A run of text in the text store.
  struct Run {
    const char* data = nullptr;
    std::size_t size = 0;
  };
  // Further runs of a part whose text was interrupted (by a nested part, or
  // by the end of a block of the store).
  struct Segment {
    Run run;
    std::uint32_t next = kNone;
  };
  struct Part {
    std::string_view subKey;
    std::int64_t priority = 0;
    Run first;
    std::uint32_t file = 0;
    std::uint32_t more = kNone, last = kNone;  // further runs
    bool hasItems = false;
  };
  // The parts of one output file, in the order they were begun.
  struct File {
    std::string_view name;
    std::vector<std::uint32_t> parts;
  };

  void beginPart(std::string_view file, std::int64_t priority, std::string_view subKey);
  void writeLine(std::string_view text);
  void writeText(std::string_view text);
  // `text` with its holes filled, in scratch_.
  std::string_view fill(std::string_view text, std::initializer_list<Hole> holes);

  // Adds a copy of part `i` of `from`.
  void copyPart(const Emission& from, std::uint32_t i);
  // Orders every file's parts by priority, then sub-key, keeping the first
  // of every key.
  void orderFiles();
  void put(std::string_view text);
  // Appends `text` as a new run of the current part.
  void appendRun(std::string_view text);
  // Continues writing part `part` (or none) at `level`.
  void resume(std::uint32_t part, int level);
  Part& part(std::uint32_t i) { return chunks_[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
  const Part& part(std::uint32_t i) const { return chunks_[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
  template <class F>
  void forEachRun(const Part& p, F&& f) const {
    if (p.first.size) f(p.first);
    for (std::uint32_t s = p.more; s != kNone; s = segments_[s].next) f(segments_[s].run);
  }
  std::string partText(const Part& p) const;

  const EmitterEnv& env_;
  int level_ = 0;
  std::uint32_t current_ = kNone;  // the part being written
  Run* lastRun_ = nullptr;         // its last run
  std::string scratch_;            // a line being filled

  std::unique_ptr<TextStore> ownStore_;
  TextStore* store_;

  // Parts live in chunks that never move (taken from, and given back to, a
  // pool of chunks).
  std::vector<Part*> chunks_;
  std::uint32_t partCount_ = 0;
  std::vector<Segment> segments_;
  std::vector<File> files_;
  std::unordered_map<std::string_view, std::uint32_t> fileIds_;
  std::uint32_t lastFile_ = kNone;
};

// The output of finished emissions: the files in output order (base name
// ascending, then extension descending), each with its kept parts (the first
// of every key) ordered by priority, then sub-key.
class EmittedFiles {
 public:
  // Merges emissions that ran one after another in this order: where keys
  // repeat, a part of an earlier emission wins over one of a later one.
  explicit EmittedFiles(std::vector<std::unique_ptr<Emission>> emissions);
  EmittedFiles(EmittedFiles&&) noexcept;
  EmittedFiles& operator=(EmittedFiles&&) noexcept;
  ~EmittedFiles();

  std::size_t fileCount() const { return files_.size(); }
  std::string_view fileName(std::size_t f) const { return files_[f].name; }
  std::size_t partCount(std::size_t f) const { return files_[f].parts.size(); }
  FilePartKey key(std::size_t f, std::size_t i) const;
  EmitFilePart part(std::size_t f, std::size_t i) const;
  // Appends the rendered text of one part, or of a whole file.
  void appendPart(std::size_t f, std::size_t i, std::string& out) const;
  void appendFile(std::size_t f, std::string& out) const;
  std::size_t fileSize(std::size_t f) const;

 private:
  struct PartRef {
    std::uint32_t emission;
    std::uint32_t part;
  };
  struct OutFile {
    std::string_view name;
    std::vector<PartRef> parts;
  };
  const Emission::Part& at(PartRef r) const { return emissions_[r.emission]->part(r.part); }

  friend EmittedFiles runEmissions(const EmitterEnv&, std::size_t, const std::function<void(Emission&, std::size_t)>&,
                                   unsigned);
  std::vector<std::unique_ptr<TextStore>> stores_;  // the text of the emissions
  std::vector<std::unique_ptr<Emission>> emissions_;
  std::vector<OutFile> files_;
};

// Runs `action(e, 0)`, ..., `action(e, count - 1)`, each into an emission of
// its own, on up to `threads` threads, and merges them as if they had run
// one after another in index order. An error of an action is raised once all
// are done; of several, the one of the lowest index.
EmittedFiles runEmissions(const EmitterEnv& env, std::size_t count,
                          const std::function<void(Emission&, std::size_t)>& action, unsigned threads);

// Runs the actions as runEmissions does, but hands every file to `sink` as
// soon as it is complete, so that its memory serves the actions still to
// run. A file that only action i >= 1 writes into is taken as complete when
// the actions up to i have run; every other file once all have run. `sink`
// receives a file's name and whole text; it is called from several threads
// at once, each time for another file. Returns the
// names of all files in output order. When an action writes into a file that
// has been handed out already, it stops and returns nothing: what was handed
// out is then not the whole output (runEmissions gives it). Of the errors of
// actions the one of the lowest index is raised; an error of `sink` only
// when no action failed.
std::optional<std::vector<std::string>> streamEmissions(
    const EmitterEnv& env, std::size_t count, const std::function<void(Emission&, std::size_t)>& action,
    unsigned threads, const std::function<void(std::string_view name, std::string_view text)>& sink);

// Writes a fixed text (a file of the library kept as it stands) into the
// current part, line by line.
void emitFixedText(Emission& e, std::string_view text);

// Whether output file `a` comes before `b`: base name (up to the first '.')
// ascending, then the extension descending ("Foo.h", "Foo.c", "Foo").
bool fileOrderLess(std::string_view a, std::string_view b);

// Runs `action` with `env` and hands every kept part, in output order, to
// `callback`; returns the callback's results.
std::vector<std::string> runEmission(const std::function<std::string(const EmitFilePart&)>& callback,
                                     const EmitterEnv& env, const std::function<void(Emission&)>& action);

}  // namespace kelvarn
