// The generated functions' names: the pass that runs every emitter to learn
// the functions and their parameters, the check of what it learnt, and the
// hashes that the pieces of an emission note their functions in, side by
// side on several threads, so that a run without clashes needs no pass of
// its own.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Emission.hpp"
#include "frontend/BuildTypeModel.hpp"

namespace kelvarn {

// One generated function, as seen by the recording pass.
struct DeclaredFunction {
  FunctionNameParts parts;
  std::string cName;
};

// What the recording pass saw: the functions declared through the
// declaration formatter, and the C names of every function named in the
// generated code, which includes the readers' step functions that are
// written without it.
struct RecordedFunctions {
  std::vector<DeclaredFunction> declared;
  std::unordered_set<std::string> named;
  // The parameters of each type's functions, with the first function that
  // has each: a tag of the type named like one is hidden in its body.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> params;
};

// Runs every emitter, in order and without output, with a declaration
// formatter that records the functions it is given and runs their bodies,
// where functions are named that are declared without it, and the run's
// name formatter (`names`) for their C names.
RecordedFunctions recordFunctions(const TypeEnv& env, const EmitterEnv& names);

// Prints on `out` one line, with the position of the definition concerned,
// for each pair of functions that share a C name or a key (one would
// replace the other), and for each tag (of `tagOwners`, the first
// definition that has each) named like a function or like a parameter of a
// function of its type; whether it printed anything.
bool reportFunctionClashes(const TypeEnv& env, const RecordedFunctions& recorded,
                           const std::unordered_map<std::string_view, const TypeDefSpec*>& tagOwners,
                           std::ostream& out);

// A parameter's name without the blanks and stars its text may begin with.
std::string_view paramName(const Param& p);

// The functions that the pieces of an emission saw: every key and every C
// name once, each with the parts of the first function seen with it, kept as
// hashes: a key or name whose hash was seen with the hash of other parts
// makes the run a suspect, and the exact check then decides (so a collision
// of two hashes costs that check, it cannot hide a clash unless the parts'
// hashes collide too). The entries are spread over shards by their hash,
// each shard with its own lock, so that the pieces note their functions
// side by side.
class FunctionHashes {
 public:
  enum Kind : char { kKey = 'k', kName = 'n' };

  // Sized for about `expected` keys and names, so that a shard seldom grows:
  // growing copied every entry again and wrote as much fresh memory.
  explicit FunctionHashes(std::size_t expected = 0);
  FunctionHashes(const FunctionHashes&) = delete;
  FunctionHashes& operator=(const FunctionHashes&) = delete;
  ~FunctionHashes();

  // Notes the hash of a key or C name with the hash of its function's parts;
  // false when it was seen with other parts.
  bool add(Kind kind, std::uint64_t text, std::uint64_t parts);

 private:
  static constexpr int kShardBits = 6;
  class Shard;
  std::unique_ptr<Shard[]> shards_;
  std::size_t shardSlots_;  // the slots of a shard when it is first written into
};

}  // namespace kelvarn
