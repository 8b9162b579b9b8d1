// Shared C-emission helpers: function declaration and call formatting, the
// recurring spellings of tags, fields, types and files, function-pointer
// members, forward declarations, and the integer codec and literal texts.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

// ---- Function declaration and call formatting -----------------------------

// The sub-key of every part of a method: "TMadd", "TMshowint16" (integer
// types add their type name), then the suffix parts without separator.
std::string methodKey(const FunctionNameParts& name);

// "(struct GC_context *cx, <type><name>, ...)"
std::string paramList(std::span<const Param> params);

// Declaration formatter: prototype (<file>.h, slot::kPrototype, key),
// definition (<file>.c, slot::kDefinition, key).
void declareFunction(Emission& e, std::string_view ret, const FunctionNameParts& function,
                     std::span<const Param> params, FunctionRef<void()> body);
// Declaration formatter for -w: as above, with weak declarations in
// (<file>.c, slot::kWeakDeclarations, key) and the body under "orig" + name.
void declareWeakFunction(Emission& e, std::string_view ret, const FunctionNameParts& function,
                         std::span<const Param> params, FunctionRef<void()> body);

// `#include "00Library.h"` in the generated file `source`, and the frame of
// that header (its guard, the headers it includes, the walk runtime with its
// functions in 00PrimInt.c), written by every file that includes it and
// kept once.
void emitLibraryHeader(Emission& e, std::string_view source);

// ---- Spellings ------------------------------------------------------------

// The text of `s` for the inside of a C string literal: a double quote,
// backslash, control byte or byte of 0x7F and above is escaped (three-digit
// octal for the bytes), and a '?' that would complete a trigraph is written
// "\?"; so the literal holds exactly the bytes of `s`. Other characters
// stand as they are.
std::string cStringText(std::string_view s);

// ---- Names and lists ------------------------------------------------------

// Suffix parts (tag name, field name) of a per-field function.
std::vector<std::string> getTaggedFieldName(const TagSpec& tag, const FieldSpec& field);
// Suffix parts (tag name, function-pointer name).
std::vector<std::string> getTaggedFieldNameForFuncPtr(const TagSpec& tag, const std::string& name);
// "Foo_Bar_cb_funcptr " (with the trailing blank).
std::string getFuncPtrType(const TypeRef& type, const TagSpec& tag, const std::string& name);
// "Foo_cb_funcptr " (with the trailing blank).
std::string getCommonFuncPtrType(const TypeRef& type, const std::string& name);
// The number of fields of all alternatives together.
std::size_t getFieldNum(const std::vector<Alternative>& alternatives);
// The postfix of the last field; "" for no fields.
const std::string& getLastPostfix(const std::vector<FieldSpec>& fields);
// The first alternative's fields that every alternative has with the same
// type and member name, in the first alternative's order (a field is taken
// once for every match in an alternative).
std::vector<FieldSpec> getCommonFields(const std::vector<Alternative>& alternatives);
// The function-pointer members common to all alternatives (equal result,
// name and argument types), in the order of the first alternative's tag.
std::vector<const TagAttrFuncPtr*> getCommonFuncPtrs(const std::vector<Alternative>& alternatives);

// Runs `action(result, name, args)` for every function-pointer member of the
// tag, in attribute order.
template <class F>
void emitFuncPtr(const TagSpec& tag, F&& action) {
  for (const auto& a : tag.attrs)
    if (const auto* fp = funcPtrOf(a)) action(fp->result, fp->name, fp->args);
}
// Runs `action(result, name, args)` for every function-pointer member common
// to all alternatives; nothing for no alternatives.
template <class F>
void emitCommonFuncPtr(const std::vector<Alternative>& alternatives, F&& action) {
  for (const TagAttrFuncPtr* fp : getCommonFuncPtrs(alternatives)) action(fp->result, fp->name, fp->args);
}

// The cases of a switch over the alternatives of a tagged type: per
// alternative "case <label>:" at the current level, then `body(tag, fields)`
// one level deeper. The label is the tag's name, or its TLV type number.
enum class CaseLabel { kTagName, kTLVType };
void emitTagCases(Emission& e, const std::vector<Alternative>& alternatives,
                  FunctionRef<void(const TagSpec&, const std::vector<FieldSpec>&)> body,
                  CaseLabel label = CaseLabel::kTagName);

// The write barrier after a store: "GC_add_card(cx, <into>, <value>);" on a
// new line when the stored value is a collected object (the field's type is
// a user type or the string type); nothing for integers.
void emitElementBarrier(Emission& e, const FieldSpec& stored, std::string_view into, std::string_view value);

// The forward declaration of `referenced` ("union Bar;") as the part
// (<owner file>.h, slot::kPriorDeclaration, "Bar prior declaration"); nothing for built-in types.
void emitPriorDecl(Emission& e, const TypeRef& owner, const TypeRef& referenced);

// ---- Integer codec and literal texts --------------------------------------
// `x` is the value (encoding) or the pointer to the result (decoding), `buf`
// the output bytes, `str` the input bytes. Plain int / uint count as 32 bits.
// Both throw CompilerError "Type Error (invalid value)" for a type that is
// not an integer type.

// One line per byte: "buf[i] = (unsigned char)((x >> s) & 0xFF);".
void emitEncoding(Emission& e, const TypeRef& t, bool bigEndian);
// The same of the integer `value`, most significant byte first, into
// <into>[offset] and on.
void emitEncoding(Emission& e, const TypeRef& t, std::string_view value, std::string_view into, int offset);
// The statements that set *x from the bytes at str, built in an unsigned type
// of the full width and, for signed types, sign-extended from the top bit;
// they end with the one line "return N;" (N the byte count), so the caller
// writes no return of its own.
void emitDecoding(Emission& e, const TypeRef& t, bool bigEndian);
// The same statements, most significant byte first, that set `target` from
// the bytes at `from` (an expression that may stand before "[i]"), without
// the return.
void emitDecoding(Emission& e, const TypeRef& t, std::string_view from, std::string_view target);

}  // namespace kelvarn
