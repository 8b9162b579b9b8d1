// Small type environments and emission runners for the toolkit tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/CSyntax.hpp"
#include "support/EmittedParts.hpp"

namespace kelvarn::testing {

// The default naming of generated functions: <Type>_<method>_<suffix>...
inline std::string defaultName(const FunctionNameParts& n) {
  std::string s = getTypeName(n.type) + "_" + getLowerCase(n.method);
  for (const auto& p : n.suffix) s += "_" + concatMapLowerCase(p);
  return s;
}

inline EmitterEnv testEnv(bool weak = false) {
  EmitterEnv env;
  if (weak)
    env.declare = declareWeakFunction;
  else
    env.declare = declareFunction;
  env.name = defaultName;
  return env;
}

// Every kept part of the emission, in output order: key text and part text.
inline Parts runParts(const std::function<void(Emission&)>& action, bool weak = false) {
  return capture(testEnv(weak), action).shown();
}

// The text that `action` writes into one part, without the final line feed.
inline std::string render(const std::function<void(Emission&)>& action) {
  Parts parts = runParts([&](Emission& e) { e.filepart({"t", 0, ""}, [&] { action(e); }); });
  std::string text = parts.empty() ? std::string() : parts.front().second;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

inline TypePrimInt primInt(bool isSigned, int bits) { return TypePrimInt{isSigned, bits}; }

inline FieldSpec field(TypeRef t, std::string name, std::string postfix = "") {
  std::vector<FieldAttr> attrs;
  if (!postfix.empty() && !name.empty())
    attrs = {FieldAttrPostfix{std::move(postfix)}, FieldName{std::move(name)}};
  else if (!postfix.empty())
    attrs = {FieldAttrPostfix{std::move(postfix)}};
  else if (!name.empty())
    attrs = {FieldName{std::move(name)}};
  return FieldSpec{std::move(t), std::move(attrs)};
}

inline TagSpec tag(std::string name, std::vector<TagAttr> attrs = {}) {
  return TagSpec{std::move(name), std::move(attrs)};
}

// A user type with its own definitions; not copyable, since its TypeRef
// points at its definition list.
struct UserType {
  std::vector<TypeDefBody> bodies;
  std::vector<const TypeDefBody*> defs;
  TypeRef ref;

  UserType(std::string name, std::vector<TypeDefBody> b) : bodies(std::move(b)) {
    for (const auto& body : bodies) defs.push_back(&body);
    ref = TypeName{std::move(name), &defs};
  }
  UserType(const UserType&) = delete;
  UserType& operator=(const UserType&) = delete;
};

}  // namespace kelvarn::testing
