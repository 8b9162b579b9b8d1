// The printer of every integer, tagged and container type: `show` turns a
// value into a new string holding its textual form, the form that the
// generated readers parse back. Fixed pieces are appended with
// QLstring_add_cstring, the strings of fields and elements are linked in
// with QLstring_add_QLstring. The string type's printer is fixed text.
#include "emitters/declarations/EmitShow.hpp"

#include <string>

#include "core/TulvaneHeavyUser.hpp"
#include "core/TulvaneTypeQueries.hpp"

namespace kelvarn {

namespace {

// The snprintf format of an integer type; it matches the C type of the
// value (long long, long, or a type that promotes to int).
std::string integerFormat(const TypePrimInt& t) {
  if (t.bits == 64) return t.isSigned ? "%lld" : "%llu";
  if (t.bits == 32) return t.isSigned ? "%ld" : "%lu";
  return t.isSigned ? "%d" : "%u";
}

// The function head: "struct QLstring *" name "(struct GC_context *cx, <T>x)".
void emitShowDecl(Emission& e, const TypeRef& t, const Action& body) {
  e.emitFunDecl([&e] { e.c("struct QLstring *"); }, TMethodName::TMshow, t, {},
                {Param{[&e, &t] { emitTypeType(e, t); }, [&e] { e.c("x"); }}}, body);
}

// "(void)QLstring_add_QLstring(cx, retval," and the show of `value`'s type
// applied to `argument`.
void emitAppendShown(Emission& e, const FieldSpec& value, const std::string& argument) {
  e.l("(void)QLstring_add_QLstring(cx, retval,");
  e.emitFunCall(TMethodName::TMshow, getType(value), {}, {[&e, &argument] { e.c(argument); }});
  e.c(");");
}

// The decimal text of the value. The buffer holds the longest value of
// every width, "-9223372036854775808" and "18446744073709551615" (20
// characters), and the terminating NUL, so no value is cut short.
void emitShowInt(Emission& e, const TypeRef& t) {
  const std::string format = integerFormat(std::get<TypePrimInt>(t));
  emitShowDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("char buf[21];");
      e.l("snprintf(buf, 21, \"" + format + "\", x);");
      e.l("return QLstring_new_from_cstring(cx, buf);");
    });
    e.l("}");
  });
}

// The alternative's literal and a blank, then every field followed by its
// postfix or a blank. A NULL object (a field that was never set) prints as
// the empty text, as a value of none of the alternatives does.
void emitShowTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitShowDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("struct QLstring *retval;");
      e.l("retval = QLstring_new(cx);");
      e.l("if (x == NULL) {");
      e.indent([&] { e.l("return retval;"); });
      e.l("}");
      e.l("switch (GETTAG(x)) {");
      for (const auto& [tag, fields] : alternatives) {
        e.l("case ");
        emitTagName(e, tag);
        e.c(":");
        e.indent([&] {
          if (!getTagLiteral(tag).empty()) {
            e.l("QLstring_add_cstring(cx, retval, \"");
            emitTagLiteral(e, tag);
            e.c("\");");
          }
          e.l("QLstring_add_cstring(cx, retval, \" \");");
          for (const auto& field : fields) {
            std::string member = "x->";
            member += getFieldName(tag);
            member += ".";
            member += getFieldName(field);
            emitAppendShown(e, field, member);
            const std::string& postfix = getFieldPostfix(field);
            if (!postfix.empty())
              e.l("(void)QLstring_add_cstring(cx, retval, \"" + cStringText(postfix) + "\");");
            else
              e.l("QLstring_add_cstring(cx, retval, \" \");");
          }
          e.l("break;");
        });
      }
      e.l("default:");
      e.indent([&] { e.l("break;"); });
      e.l("}");
      e.l("return retval;");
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
  emitShowDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("struct QLstring *retval;");
      e.l("");
      emitTypeType(e, t);
      e.c(" m = x;");
      e.l("int i;");
      if (integers) e.l("int separate = 0;");
      e.l("if (x == NULL) {");
      e.indent([&] { e.l("return QLstring_new_from_cstring(cx, \"[]\");"); });
      e.l("}");
      e.l("retval = QLstring_new_from_cstring(cx, \"[\");");
      e.l("do{");
      e.indent([&] {
        e.l("for(i = 0; i < m->chunk_num; i++) {");
        e.indent([&] {
          if (integers) {
            e.l("if (separate)");
            e.indent([&] { e.l("(void)QLstring_add_cstring(cx, retval, \" \");"); });
            e.l("separate = 1;");
          }
          emitAppendShown(e, element, "m->" + getFieldName(element) + "[i]");
        });
        e.l("}");
      });
      e.l("} while((m = m->next) != x);");
      e.l("(void)QLstring_add_cstring(cx, retval, \"]\");");
      e.l("return retval;");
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
