// Queries on the type environment: C names, C type texts and file names of
// types, member names and indices of tags and fields, source positions, the
// encodings of names into C identifiers, the attribute finders, and the
// dispatch on the kind of a type or field that every emitter is built from.
//
// Character classes are ASCII only: a byte of 0x80 and above is never a
// letter or digit, so in the string forms it is always spelled "X" and its
// code in upper-case hexadecimal.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Emission.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

// ---- Character encodings --------------------------------------------------

// A letter, digit or '_' (ASCII only).
bool isIdentChar(char c);
// The character through `upper` (ASCII upper case) or unchanged when it is an
// identifier character; otherwise the letter 'A' + (code mod 26).
char getUpperLowerEncodeChar1(bool upper, char c);
// The character through `upper` or unchanged when it is an identifier
// character; otherwise "X" and its code in upper-case hexadecimal ('-' ->
// "X2D").
std::string getUpperLowerEncodeChars(bool upper, char c);

// ---- GetUpperLower --------------------------------------------------------
// Upper forms convert to upper case, capitalize forms the first character
// only, lower forms keep the case as written. Lists concatenate the forms of
// their elements; pairs and tuples concatenate their components' forms.

// A single character: one character, non-identifier characters as 'A' + code
// mod 26.
std::string getUpperCase(char c);
std::string getCapitalize(char c);
std::string getLowerCase(char c);

// A string (a list of characters): "a-b" -> "AX2DB", "AX2Db", "aX2Db".
std::string concatMapUpperCase(std::string_view s);
std::string concatMapCapitalize(std::string_view s);
std::string concatMapLowerCase(std::string_view s);
std::string getUpperCase(std::string_view s);
std::string getCapitalize(std::string_view s);
std::string getLowerCase(std::string_view s);

// Integers: their decimal digits in every form.
template <std::integral I>
requires(!std::same_as<I, char>) std::string getUpperCase(I v) { return std::to_string(v); }
template <std::integral I>
requires(!std::same_as<I, char>) std::string getCapitalize(I v) { return std::to_string(v); }
template <std::integral I>
requires(!std::same_as<I, char>) std::string getLowerCase(I v) { return std::to_string(v); }

// A method: its name without "TM" (TMaddlist: "ADDLIST", "Addlist",
// "addlist"); no character encoding.
std::string getUpperCase(TMethodName m);
std::string getCapitalize(TMethodName m);
std::string getLowerCase(TMethodName m);

// A type: its getTypeName, upper-cased, first character upper-cased, or as
// it stands; no character encoding.
std::string getUpperCase(const TypeRef& t);
std::string getCapitalize(const TypeRef& t);
std::string getLowerCase(const TypeRef& t);

// A field: the forms of its type.
std::string getUpperCase(const FieldSpec& f);
std::string getCapitalize(const FieldSpec& f);
std::string getLowerCase(const FieldSpec& f);

// A tag: the string forms of its name.
std::string getUpperCase(const TagSpec& t);
std::string getCapitalize(const TagSpec& t);
std::string getLowerCase(const TagSpec& t);

// A field attribute: a postfix through the string forms, anything else "".
std::string getUpperCase(const FieldAttr& a);
std::string getCapitalize(const FieldAttr& a);
std::string getLowerCase(const FieldAttr& a);

// Lists, pairs and tuples.
template <class T>
std::string concatMapUpperCase(const std::vector<T>& xs);
template <class T>
std::string concatMapCapitalize(const std::vector<T>& xs);
template <class T>
std::string concatMapLowerCase(const std::vector<T>& xs);
template <class T>
std::string getUpperCase(const std::vector<T>& xs);
template <class T>
std::string getCapitalize(const std::vector<T>& xs);
template <class T>
std::string getLowerCase(const std::vector<T>& xs);
template <class A, class B>
std::string getUpperCase(const std::pair<A, B>& p);
template <class A, class B>
std::string getCapitalize(const std::pair<A, B>& p);
template <class A, class B>
std::string getLowerCase(const std::pair<A, B>& p);
template <class... Ts>
std::string getUpperCase(const std::tuple<Ts...>& t);
template <class... Ts>
std::string getCapitalize(const std::tuple<Ts...>& t);
template <class... Ts>
std::string getLowerCase(const std::tuple<Ts...>& t);

template <class T>
std::string concatMapUpperCase(const std::vector<T>& xs) {
  std::string out;
  for (const auto& x : xs) out += getUpperCase(x);
  return out;
}
template <class T>
std::string concatMapCapitalize(const std::vector<T>& xs) {
  std::string out;
  for (const auto& x : xs) out += getCapitalize(x);
  return out;
}
template <class T>
std::string concatMapLowerCase(const std::vector<T>& xs) {
  std::string out;
  for (const auto& x : xs) out += getLowerCase(x);
  return out;
}
template <class T>
std::string getUpperCase(const std::vector<T>& xs) {
  return concatMapUpperCase(xs);
}
template <class T>
std::string getCapitalize(const std::vector<T>& xs) {
  return concatMapCapitalize(xs);
}
template <class T>
std::string getLowerCase(const std::vector<T>& xs) {
  return concatMapLowerCase(xs);
}
template <class A, class B>
std::string getUpperCase(const std::pair<A, B>& p) {
  return getUpperCase(p.first) + getUpperCase(p.second);
}
template <class A, class B>
std::string getCapitalize(const std::pair<A, B>& p) {
  return getCapitalize(p.first) + getCapitalize(p.second);
}
template <class A, class B>
std::string getLowerCase(const std::pair<A, B>& p) {
  return getLowerCase(p.first) + getLowerCase(p.second);
}
template <class... Ts>
std::string getUpperCase(const std::tuple<Ts...>& t) {
  return std::apply([](const auto&... x) { return (std::string() + ... + getUpperCase(x)); }, t);
}
template <class... Ts>
std::string getCapitalize(const std::tuple<Ts...>& t) {
  return std::apply([](const auto&... x) { return (std::string() + ... + getCapitalize(x)); }, t);
}
template <class... Ts>
std::string getLowerCase(const std::tuple<Ts...>& t) {
  return std::apply([](const auto&... x) { return (std::string() + ... + getLowerCase(x)); }, t);
}

// ---- GetTypeName ----------------------------------------------------------

// The body of the first definition of a user type; null for built-in types
// and names without definition. Only the first definition decides anything.
const TypeDefBody* firstDefinition(const TypeRef& t);

const TypeRef& getType(const TypeRef& t);
const TypeRef& getType(const FieldSpec& f);
const TypeRef& getType(const TypeDefSpec& d);

// "Foo", "QLstring", "int8" ... "int", "uint8" ... "uint".
std::string getTypeName(const TypeRef& t);
// The C type of values: "long ", "unsigned char ", "struct QLstring *",
// "union Foo *", "struct Foo *". Throws CompilerError "<n> isn't found in
// getTypeType" for a name without definition.
std::string getTypeType(const TypeRef& t);
// The C type of the object itself: "union Foo", "struct Foo"; other types as
// getTypeType. Throws "<n> isn't found in getTypeTypeForEntity".
std::string getTypeTypeForEntity(const TypeRef& t);
// The base name of the type's generated files plus `suffix`: "Foo",
// "00PrimInt" for every integer type, "QLstring".
std::string getFileName(const TypeRef& t, std::string_view suffix);

std::string getTypeName(const FieldSpec& f);
std::string getTypeType(const FieldSpec& f);
std::string getTypeTypeForEntity(const FieldSpec& f);
std::string getFileName(const FieldSpec& f, std::string_view suffix);
std::string getTypeName(const TypeDefSpec& d);
std::string getTypeType(const TypeDefSpec& d);
std::string getTypeTypeForEntity(const TypeDefSpec& d);
std::string getFileName(const TypeDefSpec& d, std::string_view suffix);

// ---- GetField, GetTagName, attribute finders ------------------------------

// First FieldIx (0 if none), first FieldName ("" if none).
std::int64_t getFieldIx(const FieldSpec& f);
const std::string& getFieldName(const FieldSpec& f);
// The tag's TagFieldIx / TagFieldName.
std::int64_t getFieldIx(const TagSpec& t);
const std::string& getFieldName(const TagSpec& t);

// The tag's C name.
const std::string& getTagName(const TagSpec& t);

// Each takes the first attribute of its kind.
const std::string& getTagLiteral(const TagSpec& t);                 // "" if none
const std::string& getTagFieldName(const std::vector<TagAttr>& a);  // "" if none
std::int64_t getTagFieldIx(const std::vector<TagAttr>& a);          // 0 if none
std::int64_t getTagTLVType(const TagSpec& t);                       // 0 if none
const std::string& getFieldPostfix(const FieldSpec& f);             // "" if none
const std::vector<FieldAttr>& getFieldAttr(const FieldSpec& f);
const TypeRef& getFieldType(const FieldSpec& f);
// True for the built-in integer and string types.
bool isPrimitiveType(const TypeRef& t);

// ---- ShowPos --------------------------------------------------------------

std::optional<SourcePos> getPos(const FieldAttr& a);
std::optional<SourcePos> getPos(const TagAttr& a);
std::optional<SourcePos> getPos(const TypeDefAttr& a);
std::optional<SourcePos> getPos(const FieldSpec& f);
std::optional<SourcePos> getPos(const TagSpec& t);
std::optional<SourcePos> getPos(const TypeDefBody& b);
std::optional<SourcePos> getPos(const TypeDefSpec& d);

// The text form of a position, or "Unknown position".
std::string showOptionalPos(const std::optional<SourcePos>& p);

// The position of the first element that has one.
template <class T>
std::optional<SourcePos> getPosList(const std::vector<T>& xs) {
  for (const auto& x : xs)
    if (auto p = getPos(x)) return p;
  return std::nullopt;
}
template <class T>
std::string showPos(const T& v) {
  return showOptionalPos(getPos(v));
}
template <class T>
std::string showPosList(const std::vector<T>& xs) {
  return showOptionalPos(getPosList(xs));
}

// ---- Dispatch -------------------------------------------------------------

// A handler that writes nothing, whatever its arguments.
struct EmitNone {
  template <class... A>
  void operator()(const A&...) const {}
};
inline constexpr EmitNone emitNone{};

namespace detail {
// Handlers may take the Emission first or only the dispatched values (a
// lambda that captures the Emission).
template <class H, class... A>
void invokeHandler(H&& h, Emission& e, const A&... a) {
  if constexpr (std::is_invocable_v<H&, Emission&, const A&...>)
    std::invoke(h, e, a...);
  else
    std::invoke(h, a...);
}
}  // namespace detail

// Runs the handler for the kind of `t`:
//   onInt(t), onString(t) for the built-in types,
//   onTagged(t, alternatives, attributes) when the first definition is a
//     tagged union (alternatives: std::vector<Alternative>),
//   onContainer(t, tag, element, attributes) when it is a container,
// each optionally with the Emission first. A name without definition gets
// nothing.
template <class OnInt, class OnString, class OnTagged, class OnContainer>
void emitType(Emission& e, const TypeRef& t, OnInt&& onInt, OnString&& onString, OnTagged&& onTagged,
              OnContainer&& onContainer) {
  if (std::holds_alternative<TypePrimInt>(t)) {
    detail::invokeHandler(onInt, e, t);
  } else if (std::holds_alternative<TypePrimString>(t)) {
    detail::invokeHandler(onString, e, t);
  } else if (const TypeDefBody* body = firstDefinition(t)) {
    if (const auto* n = std::get_if<TypeDefNormal>(&body->base()))
      detail::invokeHandler(onTagged, e, t, n->alternatives, n->attrs);
    else if (const auto* c = std::get_if<TypeDefContainer>(&body->base()))
      detail::invokeHandler(onContainer, e, t, c->tag, c->element, c->attrs);
  }
}

// Runs the handler for the kind of the field's type with the field and the
// further arguments: onInt, onString, or onUserType for any type name (with or
// without definition); each optionally with the Emission first.
template <class OnInt, class OnString, class OnUserType, class... Extra>
void emitField(Emission& e, const FieldSpec& f, OnInt&& onInt, OnString&& onString, OnUserType&& onUserType,
               const Extra&... extra) {
  if (std::holds_alternative<TypePrimInt>(f.type))
    detail::invokeHandler(onInt, e, f, extra...);
  else if (std::holds_alternative<TypePrimString>(f.type))
    detail::invokeHandler(onString, e, f, extra...);
  else
    detail::invokeHandler(onUserType, e, f, extra...);
}

}  // namespace kelvarn
