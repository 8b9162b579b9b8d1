// The generated functions' names: the recording pass over every emitter,
// the check that no two functions share a C name or a key and that no tag
// or parameter is named like a function, and the hashes that let a run
// without clashes skip the recording pass.
#include "driver/GeneratedFunctions.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/Features.hpp"
#include "core/TypeQueries.hpp"
#include "driver/DefinitionNames.hpp"
#include "driver/EmitterTable.hpp"
#include "frontend/Checks.hpp"

namespace kelvarn {

namespace {

bool sameFunction(const FunctionNameParts& a, const FunctionNameParts& b) {
  return a.method == b.method && a.type == b.type && a.suffix == b.suffix;
}

// "get tag of X", "isequal of int32".
std::string describe(const FunctionNameParts& p) {
  std::string s = methodName(p.method).substr(2);
  for (const auto& part : p.suffix) s += " " + part;
  return s + " of " + getTypeName(p.type);
}

// The type a function belongs to, by name ("" for the built-in types).
std::string ownerName(const FunctionNameParts& p) {
  const auto* n = std::get_if<TypeName>(&p.type);
  return n ? n->name : std::string();
}

// The user type a function belongs to, or null for the built-in types.
const TypeDefSpec* ownerOf(const TypeEnv& env, const FunctionNameParts& p) {
  const auto* n = std::get_if<TypeName>(&p.type);
  if (!n) return nullptr;
  for (const auto& d : env.defs)
    if (getType(d) == p.type) return &d;
  return nullptr;
}

std::string positionOf(const TypeEnv& env, const FunctionNameParts& p) {
  const TypeDefSpec* d = ownerOf(env, p);
  return d ? showPos(*d) : std::string("Unknown position");
}

}  // namespace

std::string_view paramName(const Param& p) {
  std::string_view name = p.name;
  while (!name.empty() && (name.front() == ' ' || name.front() == '*')) name.remove_prefix(1);
  return name;
}

RecordedFunctions recordFunctions(const TypeEnv& env, const EmitterEnv& names) {
  RecordedFunctions recorded;
  std::vector<DeclaredFunction>& declared = recorded.declared;
  EmitterEnv recorder;
  recorder.declare = [&](Emission&, std::string_view, const FunctionNameParts& parts, std::span<const Param> params,
                         FunctionRef<void()> body) {
    declared.push_back(DeclaredFunction{parts, names.name(parts)});
    auto& own = recorded.params[ownerName(parts)];
    for (const Param& p : params) own.emplace(paramName(p), declared.back().cName);
    body();
  };
  recorder.name = [&](const FunctionNameParts& parts) {
    std::string name = names.name(parts);
    recorded.named.insert(name);
    return name;
  };
  // Every emitter runs, as in the emission; the parts written are dropped
  // with each type's emission, so that the pass stays small.
  {
    Emission e(recorder);
    runFixedFileEmitters(e);
  }
  auto run = [&](const TypeDefSpec& def) {
    Emission e(recorder);
    runTypeEmitters(e, def.type);
  };
  for (const auto& def : builtinDeclarations()) run(def);
  for (const auto& def : env.defs) run(def);
  return recorded;
}

bool reportFunctionClashes(const TypeEnv& env, const RecordedFunctions& recorded,
                           const std::unordered_map<std::string_view, const TypeDefSpec*>& tagOwners,
                           std::ostream& out) {
  bool found = false;
  const auto say = [&](const std::string& message) {
    out << message << '\n';
    found = true;
  };
  const std::vector<DeclaredFunction>& declared = recorded.declared;
  // A function's parts are keyed by its header and method key: of two
  // different functions with one key only the first is written.
  std::unordered_map<std::string, std::size_t> byKey;
  std::unordered_map<std::string_view, std::size_t> byName;
  std::unordered_set<std::string> reported;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    const DeclaredFunction& f = declared[i];
    const std::string key = getFileName(f.parts.type, ".h") + '\n' + methodKey(f.parts);
    const auto [k, newKey] = byKey.emplace(key, i);
    const DeclaredFunction& sameKey = declared[k->second];
    if (!newKey && !sameFunction(sameKey.parts, f.parts) && reported.insert("k" + key).second)
      say(positionOf(env, f.parts) + ": Generated functions replace each other: " + sameKey.cName + " and " + f.cName +
          " (" + describe(sameKey.parts) + ", " + describe(f.parts) + "); rename the field or the tag");
    const auto [nm, newName] = byName.emplace(f.cName, i);
    const DeclaredFunction& sameName = declared[nm->second];
    if (!newName && !sameFunction(sameName.parts, f.parts) && reported.insert("n" + f.cName).second)
      say(positionOf(env, f.parts) + ": Generated functions share one name: " + f.cName + " (" +
          describe(sameName.parts) + ", " + describe(f.parts) +
          "); rename a type, tag or field, or change the function names with a % FunctionNaming statement");
  }
  // An enumerator beside a function of the same name, in the order of the
  // tags' names.
  std::vector<std::pair<std::string_view, const TypeDefSpec*>> tags(tagOwners.begin(), tagOwners.end());
  std::sort(tags.begin(), tags.end());
  for (const auto& [name, def] : tags) {
    if (byName.count(name) || recorded.named.count(std::string(name)))
      say(showPos(*def) + ": Tag name is also the name of a generated function: " + std::string(name) + " in " +
          getTypeName(*def) + "; " + kTagHint);
    // The type's functions refer to its tags, and a parameter of the same
    // name would stand for the tag there.
    const auto own = recorded.params.find(getTypeName(*def));
    if (own == recorded.params.end()) continue;
    if (const auto param = own->second.find(std::string(name)); param != own->second.end())
      say(showPos(*def) + ": Tag name is also a parameter of a generated function of its type: " + std::string(name) +
          " in " + getTypeName(*def) + " (" + param->second + "); " + kTagHint);
  }
  return found;
}

// Open addressing, at most two thirds full; a hash of 0 marks an empty
// slot (a text whose hash is 0 is noted as 1). A text's first slot is its
// hash scaled to the table's size, which need not be a power of two: the
// table is sized to what it is expected to hold, and its memory is fresh
// memory, dear to touch on a large run. The slots come cleared from calloc,
// which takes large ones as fresh pages, already zero, from the system: a
// shard is written in as it fills, not once cleared and then again.
class FunctionHashes::Shard {
 public:
  std::mutex mutex;

  bool add(std::uint64_t text, std::uint64_t parts, std::size_t firstSize) {
    if (text == 0) text = 1;
    std::size_t size = size_;
    if (3 * (used_ + 1) > 2 * size) size = grow(firstSize);
    for (std::size_t i = firstSlot(text, size);; i = nextSlot(i, size)) {
      Slot& slot = slots_[i];
      if (slot.text == text) return slot.parts == parts;
      if (slot.text == 0) {
        slot = Slot{text, parts};
        ++used_;
        return true;
      }
    }
  }

 private:
  struct Slot {
    std::uint64_t text;
    std::uint64_t parts;
  };
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };

  // The 32 bits below those that chose the shard, scaled to [0, size)
  // (a shard of 2^32 slots would take 64 GiB).
  static std::size_t firstSlot(std::uint64_t text, std::size_t size) {
    return static_cast<std::size_t>(((text << kShardBits) >> 32) * size >> 32);
  }
  // The probe goes on from the last slot to the first.
  static std::size_t nextSlot(std::size_t i, std::size_t size) { return i + 1 == size ? 0 : i + 1; }

  std::size_t grow(std::size_t firstSize) {
    const std::size_t old = size_;
    const std::size_t size = std::max(firstSize, 2 * old);
    std::unique_ptr<Slot[], Free> slots(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
    if (!slots) throw std::bad_alloc();
    for (std::size_t k = 0; k < old; ++k) {
      const Slot& slot = slots_[k];
      if (slot.text == 0) continue;
      std::size_t i = firstSlot(slot.text, size);
      while (slots[i].text != 0) i = nextSlot(i, size);
      slots[i] = slot;
    }
    slots_ = std::move(slots);
    size_ = size;
    return size;
  }

  std::unique_ptr<Slot[], Free> slots_;
  std::size_t used_ = 0;
  std::size_t size_ = 0;
};

FunctionHashes::FunctionHashes(std::size_t expected)
    : shards_(std::make_unique<Shard[]>(std::size_t{1} << kShardBits)),
      shardSlots_(std::max<std::size_t>(1024, (3 * expected / 2) >> kShardBits)) {}

FunctionHashes::~FunctionHashes() = default;

bool FunctionHashes::add(Kind kind, std::uint64_t text, std::uint64_t parts) {
  const std::uint64_t h = text ^ (kind == kKey ? 0 : 0x9E3779B97F4A7C15ull);
  Shard& shard = shards_[h >> (64 - kShardBits)];
  const std::lock_guard<std::mutex> lock(shard.mutex);
  return shard.add(h, parts, shardSlots_);
}

}  // namespace kelvarn
