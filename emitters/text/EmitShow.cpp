// The printer of every integer, tagged and container type: `show` turns a
// value into a new string holding its textual form, the form that the
// generated readers parse back. Every type also gets `show_append`, which
// writes the text at the end of a string being built and returns its new
// last chunk; `show` appends to a new empty string, and the printers of
// fields and elements append where the enclosing printer left off, so
// printing takes time linear in the size of the value. The string type's
// printers are fixed text.
#include "emitters/text/EmitShow.hpp"

#include <cctype>
#include <string>

#include "core/CSyntax.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn {

namespace {

// show, "struct QLstring *<name>(struct GC_context *cx, <T>x)", which
// appends the text to a new empty string, and show_append, whose body
// `statements` writes.
void emitShowFunctions(Emission& e, const TypeRef& t, FunctionRef<void()> statements) {
  emitAppendingFunctions(e, TMethodName::TMshow, t, {Param{getTypeType(t), "x"}}, statements);
}

// "QLstring_append_chararray(cx, tail, "<text>", <bytes>)"
std::string appendText(const std::string& text) {
  return "QLstring_append_chararray(cx, tail, \"" + cStringText(text) + "\", " + std::to_string(text.size()) + ")";
}

// "tail = QLstring_append_chararray(cx, tail, "<text>", <bytes>);"
void emitAppendText(Emission& e, const std::string& text) {
  e.line("tail = $append$;", {{"append", appendText(text)}});
}

// "tail = " and the appending printer of `value`'s type applied to `argument`.
void emitAppendShown(Emission& e, const FieldSpec& value, std::string_view argument) {
  e.line("tail = $show$;", {{"show", e.call(TMethodName::TMshow, getType(value), kAppendSuffix, {"tail", argument})}});
}

// The decimal text of the value, written into the last chunk without going
// through snprintf: the magnitude, with "-" for a negative value (the
// magnitude of the smallest value is taken in unsigned arithmetic, where it
// cannot overflow).
void emitShowInt(Emission& e, const TypeRef& t) {
  const bool isSigned = std::get<TypePrimInt>(t).isSigned;
  emitShowFunctions(e, t, [&] {
    if (isSigned)
      e.line(
          "return QLstring_append_decimal(cx, tail, x < 0 ? 0ULL - (unsigned long long)x : (unsigned long long)x, "
          "x < 0);");
    else
      e.line("return QLstring_append_decimal(cx, tail, (unsigned long long)x, 0);");
  });
}

// What follows a field's text: its postfix, or a blank when it has none. An
// integer's reader refuses a letter or digit right after the number, so
// before a postfix that begins with one the integer gets a blank too ("5 i",
// not "5i"); the postfix's reader skips it.
std::string fieldCloser(const FieldSpec& field) {
  const std::string& postfix = getFieldPostfix(field);
  if (postfix.empty()) return " ";
  if (std::holds_alternative<TypePrimInt>(field.type) && std::isalnum(static_cast<unsigned char>(postfix.front())))
    return " " + postfix;
  return postfix;
}

// The alternative's literal and a blank, then every field followed by its
// postfix or a blank. A NULL object (a field that was never set, an absent
// element) prints as the word NULL and a blank, which no literal of the
// library begins with.
void emitShowTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitShowFunctions(e, t, [&] {
    e.line("if (x == NULL) {");
    e.indent([&] { e.line("return $append$;", {{"append", appendText(std::string(textform::kAbsent) + " ")}}); });
    e.line("}");
    emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
      emitAppendText(e, getTagLiteral(tag) + " ");
      for (const FieldSpec& field : fields) {
        emitAppendShown(e, field, "x->" + getFieldName(tag) + "." + getFieldName(field));
        emitAppendText(e, fieldCloser(field));
      }
    });
    e.line("return tail;");
  });
}

// "[", every element of every chunk of the ring from the base chunk, "]".
// A NULL container (a field that was never set) prints as "[]", the text of
// an empty one. Integers are separated by one blank, since their texts would
// otherwise run together into one number; the texts of other elements end
// or begin with their own delimiters.
void emitShowContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const bool integers = std::holds_alternative<TypePrimInt>(element.type);
  emitShowFunctions(e, t, [&] {
    e.line("$type$ m = x;", {{"type", getTypeType(t)}});
    e.line("int i;");
    if (integers) e.line("int separate = 0;");
    emitAppendText(e, "[");
    emitElementWalk(e, "x", "m", [&] {
      if (integers) {
        e.line("if (separate)");
        e.indent([&] { emitAppendText(e, " "); });
        e.line("separate = 1;");
      }
      emitAppendShown(e, element, "m->" + getFieldName(element) + "[i]");
    });
    emitAppendText(e, "]");
    e.line("return tail;");
  });
}

}  // namespace

void emitShow(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& ty) { emitShowInt(e, ty); }, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitShowTagged(e, ty, alternatives);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitShowContainer(e, ty, element);
      });
}

}  // namespace kelvarn
