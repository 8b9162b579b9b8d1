// The check of the generated C names: the definitions' names at once, the
// generated functions' names as the emission declares them.
#include "driver/NameChecks.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CSyntax.hpp"
#include "core/Features.hpp"
#include "frontend/Checks.hpp"

namespace kelvarn {

namespace {

// Appends the parts of a function as a text that is equal for equal parts
// only.
void appendParts(std::string& text, const FunctionNameParts& p) {
  text += static_cast<char>(methodIndex(p.method));
  text += static_cast<char>(p.type.index());
  if (const auto* n = std::get_if<TypeName>(&p.type)) {
    text += n->name;
  } else if (const auto* i = std::get_if<TypePrimInt>(&p.type)) {
    text += static_cast<char>(i->isSigned);
    text += static_cast<char>(i->bits);
  }
  for (const auto& part : p.suffix) {
    text += '\0';
    text += part;
  }
}

// The recording that notes what the formatters do on this thread.
thread_local GeneratedNames::Recording* recording = nullptr;

std::uint64_t hashOf(std::string_view name) { return static_cast<std::uint64_t>(std::hash<std::string_view>{}(name)); }

}  // namespace

// The keys and C names of a type's functions, about: 57 a type on the
// benchmark's definitions.
constexpr std::size_t kFunctionNamesPerType = 64;

GeneratedNames::GeneratedNames(const TypeEnv& env, const EmitterEnv& names, std::ostream& out)
    : env_(env), names_(names), out_(out), definitions_(env, out), seen_(kFunctionNamesPerType * env.defs.size()) {
  tagHashes_.reserve(definitions_.tagOwners().size());
  for (const auto& owner : definitions_.tagOwners()) tagHashes_.push_back(hashOf(owner.first));
  std::sort(tagHashes_.begin(), tagHashes_.end());
  tagHashes_.erase(std::unique(tagHashes_.begin(), tagHashes_.end()), tagHashes_.end());
  formatters_.weak = names_.weak;
  formatters_.runStamp = names_.runStamp;
  formatters_.declare = [this](Emission& e, std::string_view ret, const FunctionNameParts& function,
                               std::span<const Param> params, FunctionRef<void()> body) {
    if (recording)
      recording->declare(e, ret, function, params, body);
    else
      names_.declare(e, ret, function, params, body);
  };
  formatters_.name = [this](const FunctionNameParts& function) {
    std::string name = names_.name(function);
    if (recording) recording->named(function, name);
    return name;
  };
}

GeneratedNames::~GeneratedNames() = default;

bool GeneratedNames::definitionsPassed() const { return !definitions_.failed(); }

bool GeneratedNames::clean() const { return !definitions_.failed() && !suspect_; }

void GeneratedNames::checkAll() {
  const bool clash = reportFunctionClashes(env_, recordFunctions(env_, names_), definitions_.tagOwners(), out_);
  if (clash || definitions_.failed()) throw StepFailure("checkGeneratedNames");
}

GeneratedNames::Recording::Recording(GeneratedNames& names) : names_(names), outer_(recording) { recording = this; }

GeneratedNames::Recording::~Recording() {
  if (recording == this) recording = outer_;
}

void GeneratedNames::Recording::declare(Emission& e, std::string_view ret, const FunctionNameParts& function,
                                        std::span<const Param> params, FunctionRef<void()> body) {
  // The key under which the function's parts are written, its parts, and
  // (from the declaration formatter's request for it, which comes first)
  // its C name.
  Function f{};
  scratch_ = getFileName(function.type, ".h");
  scratch_ += '\n';
  scratch_ += methodKey(function);
  f.key = hashOf(scratch_);
  scratch_.clear();
  appendParts(scratch_, function);
  f.parts = hashOf(scratch_);
  functions_.push_back(f);
  const std::size_t index = functions_.size() - 1;
  struct Restore {
    Pending& slot;
    Pending outer;
    ~Restore() { slot = outer; }
  } restore{pending_, pending_};
  pending_ = Pending{&function, index};
  // A parameter named like a tag: checkAll tells whether it is one of the
  // tag's own type.
  for (const Param& p : params) asked_.push_back(hashOf(paramName(p)));
  names_.names_.declare(e, ret, function, params, body);
  if (!functions_[index].named) {
    pending_ = Pending{&function, index};
    named(function, names_.names_.name(function));
  }
}

void GeneratedNames::Recording::named(const FunctionNameParts& function, std::string_view name) {
  const std::uint64_t hash = hashOf(name);
  asked_.push_back(hash);
  if (&function != pending_.function) return;
  Function& f = functions_[pending_.index];
  f.name = hash;
  f.named = true;
  pending_ = Pending{};
}

void GeneratedNames::Recording::finish() {
  if (recording == this) recording = outer_;
  bool suspect = false;
  // A name like a tag's: checkAll tells whether it clashes (a function's
  // name, or a parameter of a function of the tag's own type).
  for (const std::uint64_t asked : asked_)
    if (std::binary_search(names_.tagHashes_.begin(), names_.tagHashes_.end(), asked)) suspect = true;
  asked_.clear();
  // A key or a name seen before with other parts is a clash; which one is
  // reported, and how, checkAll tells.
  for (const Function& f : functions_) {
    if (!names_.seen_.add(FunctionHashes::kKey, f.key, f.parts) ||
        !names_.seen_.add(FunctionHashes::kName, f.name, f.parts))
      suspect = true;
  }
  if (suspect) names_.suspect_ = true;
  functions_.clear();
}

}  // namespace kelvarn
