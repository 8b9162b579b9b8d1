// The check of the names and numbers that the generated C will carry. It runs
// on the finished type environment whenever C is generated, and fails the run
// before any generated file is put in place (the -d listing shows such
// definitions as parsed).
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "driver/DefinitionNames.hpp"
#include "driver/GeneratedFunctions.hpp"
#include "frontend/BuildTypeModel.hpp"

namespace kelvarn {

// The check of the names and numbers of the generated C. Reports, one line
// each with the position of the definition concerned:
// - a tag C name that is no C identifier, is a C keyword, is a name of the
//   generated library or of the C headers it includes, or would make the
//   collector callback GCcopy<Tag>/GCmark<Tag> one of the library's names;
// - a tag C name used twice, in one type or in two;
// - a tag C name of a tagged alternative that is also a type's name (its
//   struct would stand beside the type's union or struct);
// - a tag C name that is also the name of a generated function, or of a
//   parameter of a function of its own type (the setters' arg, a
//   constructor's arg_<field>, X_apply's func_<tag>, the readers' str), which
//   would stand for the tag in that function;
// - two different generated functions with one C name, or whose parts would
//   share a key so that one silently replaces the other (a field `tag` beside
//   gettag);
// - a TLV type number that the decoder cannot match (2^31 or more, or
//   negative after the 32-bit wrap of numerals, 0xFFFFFFFF among them, which
//   marks a missing value), and a number used twice in one type.
// Then fails with "checkGeneratedNames".
//
// The functions are learnt from the emission itself: it runs with
// formatters() and every piece of it inside a Recording, which notes the
// functions declared and named. clean() then tells whether they clash; only
// when they may does checkAll() run the emitters once more, in order and
// without output, for the messages.
class GeneratedNames {
 public:
  // Checks the definitions, printing what it finds on `out`; `names`
  // supplies the function formatters and the run stamp of the run and must
  // outlive this.
  GeneratedNames(const TypeEnv& env, const EmitterEnv& names, std::ostream& out);
  GeneratedNames(const GeneratedNames&) = delete;
  GeneratedNames& operator=(const GeneratedNames&) = delete;
  ~GeneratedNames();

  // Whether the definitions passed.
  bool definitionsPassed() const;
  // The run's formatters, noting what they declare and name on a thread
  // that runs a Recording.
  const EmitterEnv& formatters() const { return formatters_; }

  // Notes what the formatters do on this thread while it lives; finish()
  // hands the notes over. Pieces may be recorded in any order and more than
  // once.
  class Recording {
   public:
    explicit Recording(GeneratedNames& names);
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording();
    void finish();

   private:
    friend class GeneratedNames;
    // A declared function: the hashes of its key, its parts and its C name.
    struct Function {
      std::uint64_t key, parts, name;
      bool named;
    };
    // The declared function whose C name the formatter asks for next.
    struct Pending {
      const FunctionNameParts* function = nullptr;
      std::size_t index = 0;
    };
    void declare(Emission& e, std::string_view ret, const FunctionNameParts& function, std::span<const Param> params,
                 FunctionRef<void()> body);
    void named(const FunctionNameParts& function, std::string_view name);

    GeneratedNames& names_;
    Recording* outer_;
    std::string scratch_;  // a key or parts being hashed
    std::vector<Function> functions_;
    // The hashes of the names given to functions and parameters, checked
    // against the tags' when the piece is finished.
    std::vector<std::uint64_t> asked_;
    Pending pending_;
  };

  // Whether the functions of every finished Recording are free of clashes
  // (with the definitions passed).
  bool clean() const;
  // Runs the whole check in order and fails as described above when it finds
  // anything; returns when nothing clashes.
  void checkAll();

 private:
  const TypeEnv& env_;
  const EmitterEnv& names_;
  std::ostream& out_;
  EmitterEnv formatters_;
  DefinitionNames definitions_;
  // The hashes of the tags' C names, sorted. A name whose hash is among
  // them makes the run a suspect, and checkAll then decides by the names.
  std::vector<std::uint64_t> tagHashes_;
  FunctionHashes seen_;
  std::atomic<bool> suspect_{false};
};

}  // namespace kelvarn
