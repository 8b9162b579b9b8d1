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
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

const std::vector<std::string> kAppend{"append"};

// The function head: "struct QLstring *" name "(struct GC_context *cx, <T>x)".
void emitShowDecl(Emission& e, const TypeRef& t, const Action& body) {
  e.emitFunDecl([&e] { e.c("struct QLstring *"); }, TMethodName::TMshow, t, {},
                {ActionParam{[&e, &t] { emitCType(e, t); }, [&e] { e.c("x"); }}}, body);
}

// The appending printer: "struct QLstring *" name "(struct GC_context *cx,
// struct QLstring *tail, <T>x)". It appends the text after the last chunk
// reached from `tail` and returns the last chunk afterwards, where the
// printer of an enclosing value goes on appending.
void emitShowAppendDecl(Emission& e, const TypeRef& t, const Action& body) {
  e.emitFunDecl([&e] { e.c("struct QLstring *"); }, TMethodName::TMshow, t, kAppend,
                {ActionParam{[&e] { e.c("struct QLstring *"); }, [&e] { e.c("tail"); }},
                 ActionParam{[&e, &t] { emitCType(e, t); }, [&e] { e.c("x"); }}},
                body);
}

// show itself: the text appended to a new empty string.
void emitShowViaAppend(Emission& e, const TypeRef& t) {
  emitShowDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("struct QLstring *retval;");
      e.l("retval = QLstring_new(cx);");
      e.l("(void)");
      e.emitFunCall(TMethodName::TMshow, t, kAppend, {[&e] { e.c("retval"); }, [&e] { e.c("x"); }});
      e.c(";");
      e.l("return retval;");
    });
    e.l("}");
  });
}

// "tail = QLstring_append_chararray(cx, tail, "<text>", <bytes>);"
void emitAppendText(Emission& e, const std::string& text) {
  e.l("tail = QLstring_append_chararray(cx, tail, \"" + cStringText(text) + "\", " + std::to_string(text.size()) +
      ");");
}

// "tail = " and the appending printer of `value`'s type applied to `argument`.
void emitAppendShown(Emission& e, const FieldSpec& value, const std::string& argument) {
  e.l("tail = ");
  e.emitFunCall(TMethodName::TMshow, getType(value), kAppend,
                {[&e] { e.c("tail"); }, [&e, &argument] { e.c(argument); }});
  e.c(";");
}

// The decimal text of the value, written into the last chunk without going
// through snprintf: the magnitude, with "-" for a negative value (the
// magnitude of the smallest value is taken in unsigned arithmetic, where it
// cannot overflow).
void emitShowInt(Emission& e, const TypeRef& t) {
  const bool isSigned = std::get<TypePrimInt>(t).isSigned;
  emitShowViaAppend(e, t);
  emitShowAppendDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      if (isSigned)
        e.l("return QLstring_append_decimal(cx, tail, x < 0 ? 0ULL - (unsigned long long)x : (unsigned long long)x, "
            "x < 0);");
      else
        e.l("return QLstring_append_decimal(cx, tail, (unsigned long long)x, 0);");
    });
    e.l("}");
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
// postfix or a blank. A NULL object (a field that was never set) prints as
// the empty text, as a value of none of the alternatives does.
void emitShowTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitShowViaAppend(e, t);
  emitShowAppendDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("if (x == NULL) {");
      e.indent([&] { e.l("return tail;"); });
      e.l("}");
      e.l("switch (GETTAG(x)) {");
      for (const auto& alternative : alternatives) {
        const TagSpec& tag = alternative.first;
        const std::vector<FieldSpec>& fields = alternative.second;
        e.l("case ");
        emitTagName(e, tag);
        e.c(":");
        e.indent([&] {
          emitAppendText(e, getTagLiteral(tag) + " ");
          for (const auto& field : fields) {
            std::string member = "x->";
            member += getFieldName(tag);
            member += ".";
            member += getFieldName(field);
            emitAppendShown(e, field, member);
            emitAppendText(e, fieldCloser(field));
          }
          e.l("break;");
        });
      }
      e.l("default:");
      e.indent([&] { e.l("break;"); });
      e.l("}");
      e.l("return tail;");
    });
    e.l("}");
  });
}

// "[", every element of every chunk of the ring from the base chunk, "]".
// A NULL container (a field that was never set) prints as "[]", the text of
// an empty one. Integers are separated by one blank, since their texts would
// otherwise run together into one number; the texts of other elements end
// or begin with their own delimiters.
void emitShowContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const bool integers = std::holds_alternative<TypePrimInt>(element.type);
  emitShowViaAppend(e, t);
  emitShowAppendDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("");
      emitCType(e, t);
      e.c(" m = x;");
      e.l("int i;");
      if (integers) e.l("int separate = 0;");
      emitAppendText(e, "[");
      e.l("if (x != NULL) {");
      e.indent([&] {
        e.l("do{");
        e.indent([&] {
          e.l("for(i = 0; i < m->chunk_num; i++) {");
          e.indent([&] {
            if (integers) {
              e.l("if (separate)");
              e.indent([&] { emitAppendText(e, " "); });
              e.l("separate = 1;");
            }
            emitAppendShown(e, element, "m->" + getFieldName(element) + "[i]");
          });
          e.l("}");
        });
        e.l("} while((m = m->next) != x);");
      });
      e.l("}");
      emitAppendText(e, "]");
      e.l("return tail;");
    });
    e.l("}");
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
