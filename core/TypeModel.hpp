// The type environment: the in-memory form of the user's type definitions.
//
// All values are immutable once built. Tagged unions are std::variant; the
// alternatives keep the order in which they are declared here, because the
// text forms and some queries depend on it.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/FeatureRows.hpp"

namespace kelvarn {

// An error that no part of the compiler handles: the run ends with status 1
// after "kelvarn: " and the message on standard error.
struct CompilerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where something was written: file name, line and column (both from 1).
// The file name is a view of the one copy that the lexer keeps for the
// whole run: every definition, tag and field holds a position, and a copy
// of a long path in each of them was most of what they allocated.
struct SourcePos {
  std::string_view file;
  std::int64_t line = 1;
  std::int64_t column = 1;
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// The generated methods, in the order of the features that define them.
#define KELVARN_METHOD_ENUMERATOR(method) TM##method,
#define KELVARN_FEATURE_METHODS(emitter, kind, group, methods, names, macros, pieces) \
  KELVARN_FOR_EACH_IN(KELVARN_METHOD_ENUMERATOR, methods)
enum class TMethodName : int { KELVARN_FEATURES(KELVARN_FEATURE_METHODS) };
#undef KELVARN_FEATURE_METHODS
#undef KELVARN_METHOD_ENUMERATOR
#define KELVARN_FEATURE_METHOD_COUNT(emitter, kind, group, methods, names, macros, pieces) \
  KELVARN_FOR_EACH_IN(KELVARN_COUNT_ONE, methods)
inline constexpr int kMethodCount = 0 KELVARN_FEATURES(KELVARN_FEATURE_METHOD_COUNT);
#undef KELVARN_FEATURE_METHOD_COUNT
// "TMnew", "TMaddlist", ...
const std::string& methodName(TMethodName m);
// Index 0..kMethodCount-1 to method; anything else throws CompilerError.
TMethodName methodFromIndex(std::int64_t ix);
inline int methodIndex(TMethodName m) { return static_cast<int>(m); }

struct TypeDefBody;

// A user type. `defs` points into the finished environment and lists the
// bodies of every definition of the name, in environment order; null (or an
// empty list) means not resolved or not defined.
struct TypeName {
  std::string name;
  const std::vector<const TypeDefBody*>* defs = nullptr;
};
// A built-in integer type; bits 8, 16, 32, 64, anything else (0) is plain
// int / uint.
struct TypePrimInt {
  bool isSigned = true;
  int bits = 0;
};
struct TypePrimString {};

using TypeRef = std::variant<TypeName, TypePrimInt, TypePrimString>;

bool operator==(const TypeRef& a, const TypeRef& b);

// The definitions a type reference resolved to (empty for built-in types and
// unresolved names).
const std::vector<const TypeDefBody*>& definitionsOf(const TypeRef& t);

struct FieldSpec;

using TagNamingFn = std::function<std::string(const TypeRef&, const std::string&, const std::vector<FieldSpec>&)>;
using FieldNamingFn = std::function<std::string(std::int64_t, const std::string&)>;

struct TagNaming {
  TagNamingFn fn;
};
struct FieldNaming {
  FieldNamingFn fn;
};
using NamingRule = std::variant<TagNaming, FieldNaming>;

// Tag attributes.
struct TagSourcePos {
  SourcePos pos;
};
struct TagLiteral {
  std::string literal;
};
struct TagFieldName {
  std::string name;
};
struct TagFieldIx {
  std::int64_t ix = 0;
};
struct TagAttrTLVType {
  std::int64_t type = 0;
};
struct TagBuilder {
  NamingRule rule;
};
struct TagAttrFuncPtr {
  TypeRef result;
  std::string name;
  std::vector<TypeRef> args;
};

// A value held on the heap, copied and moved as the value: a variant with a
// large, rare alternative is as small as its other alternatives when that
// one is boxed. Every alternative takes room for the largest, and a tag's
// attributes are held by the million on large definitions.
template <class T>
class Boxed {
 public:
  // Implicit, so that a T stands where the variant is expected.
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }

 private:
  std::unique_ptr<T> value_;
};

using TagAttr =
    std::variant<TagSourcePos, TagLiteral, TagFieldName, TagFieldIx, TagAttrTLVType, TagBuilder, Boxed<TagAttrFuncPtr>>;

// The function pointer an attribute declares, or null.
inline const TagAttrFuncPtr* funcPtrOf(const TagAttr& a) {
  const auto* boxed = std::get_if<Boxed<TagAttrFuncPtr>>(&a);
  return boxed ? &**boxed : nullptr;
}
inline TagAttrFuncPtr* funcPtrOf(TagAttr& a) {
  auto* boxed = std::get_if<Boxed<TagAttrFuncPtr>>(&a);
  return boxed ? &**boxed : nullptr;
}

struct TagSpec {
  std::string name;
  std::vector<TagAttr> attrs;
};
inline bool operator==(const TagSpec& a, const TagSpec& b) { return a.name == b.name; }

// Field attributes.
struct FieldSourcePos {
  SourcePos pos;
  friend bool operator==(const FieldSourcePos&, const FieldSourcePos&) = default;
};
struct FieldName {
  std::string name;
  friend bool operator==(const FieldName&, const FieldName&) = default;
};
struct FieldIx {
  std::int64_t ix = 0;
  friend bool operator==(const FieldIx&, const FieldIx&) = default;
};
struct FieldAttrPostfix {
  std::string postfix;
  friend bool operator==(const FieldAttrPostfix&, const FieldAttrPostfix&) = default;
};
using FieldAttr = std::variant<FieldSourcePos, FieldName, FieldIx, FieldAttrPostfix>;

struct FieldSpec {
  TypeRef type;
  std::vector<FieldAttr> attrs;
};
inline bool operator==(const FieldSpec& a, const FieldSpec& b) { return a.type == b.type; }

// Definition attributes.
struct TypeDefSourcePos {
  SourcePos pos;
};
struct TypeDefMinSize {
  std::int64_t size = 0;
};
struct TypeDefMaxSize {
  std::int64_t size = 0;
};
// `"push" :-> TMadd`: a user function name paired with a method.
struct TypeDefMethod {
  std::string function;
  TMethodName method = TMethodName::TMnew;
};
using TypeDefAttr = std::variant<TypeDefSourcePos, TypeDefMinSize, TypeDefMaxSize, TypeDefMethod>;

using Alternative = std::pair<TagSpec, std::vector<FieldSpec>>;

struct TypeDefNormal {
  std::vector<Alternative> alternatives;
  std::vector<TypeDefAttr> attrs;
};
struct TypeDefContainer {
  TagSpec tag;
  FieldSpec element;
  std::vector<TypeDefAttr> attrs;
};
// What the graph of the definitions (each type pointing at the types of its
// fields or its element) says of a type. Answered once per run for every
// definition when the environment is built (core/TypeGraph.hpp); the
// emitters only read it.
struct TypeGraphFacts {
  // A loop of definitions is reached from the type, itself included: its
  // values can nest without bound.
  bool nestsWithoutBound = false;
  // Its values hold records nested at most kShallowLevels deep (its own
  // counted), and the definitions below it take at most kShallowLooks looks
  // at fields, level by level.
  bool nestsShallow = false;
};

// What the text of a value of the type may begin with, as the text reader
// sees it: the characters after white space, and whether the text may be
// empty. Decided once per run for every definition before the emissions
// (emitters/text/TextForm.hpp, answerFirstSets) in the shared environment,
// by one thread, hence mutable; not `known` before then.
struct TextStartFacts {
  std::bitset<256> chars;
  bool nullable = false;
  bool known = false;
};

// How a definition's text is read: the start state of its type in the
// automaton of the run's texts (-1 where the run has none and the
// backtracking reader reads it), and, in the run's first definition only,
// the automaton's tables, which that definition's emission writes. Set once
// per run before the emissions (emitters/text/ReaderTables.hpp), hence
// mutable; the tables' type is the text emitters' own.
struct TextReaderFacts {
  int startState = -1;
  std::shared_ptr<const void> tables;
};

struct TypeDefBody : std::variant<TypeDefNormal, TypeDefContainer> {
  using variant::variant;
  const variant& base() const { return *this; }
  TypeGraphFacts graph;
  mutable TextStartFacts textStart;
  mutable TextReaderFacts textReader;
  // The automaton of the run's texts (emitters/text/TextGrammar.hpp), noted
  // in the first definition: built once, asked by the check and the readers.
  mutable std::shared_ptr<void> textAutomaton;
};

struct TypeDefSpec {
  TypeRef type;
  TypeDefBody body;
};
inline bool operator==(const TypeDefSpec& a, const TypeDefSpec& b) { return a.type == b.type; }

// ---- Text forms (used by the debug listing and the checker messages) ----

// A string in double quotes with the escapes of the listing.
std::string showString(const std::string& s);
// "\"file\" (line L, column C)", or "(line L, column C)" without a file name.
std::string showSourcePos(const SourcePos& p);

std::string show(const TypeRef& t);
std::string show(const NamingRule& r);
std::string show(const TagAttr& a);
std::string show(const TagSpec& t);
std::string show(const FieldAttr& a);
std::string show(const FieldSpec& f);
std::string show(const TypeDefAttr& a);
std::string show(const TypeDefBody& b);
std::string show(const TypeDefSpec& d);
std::string show(TMethodName m);

}  // namespace kelvarn
