// `isequal` of integer, tagged and container types (the string type's is
// fixed text). Two tagged values are equal when they are the same object or
// carry the same tag and equal fields; two containers when they are the same
// object or hold pairwise equal elements in ring order. Fields and elements
// are compared by their own type's `isequal`, so equality is deep.
//
// A NULL tagged value (a field that `new` left unset) equals only NULL: after
// the identity test a single NULL makes the values unequal, before anything
// is read through it. A NULL container equals every empty container, as it
// prints and encodes as the empty one (the string type does the same for a
// NULL string). A container's base chunk may be empty while later chunks
// hold elements (remove keeps an emptied base chunk in the ring), so the
// cursor in y first passes over an empty base chunk; the walk of x skips it
// by its loop condition.
#include "emitters/methods/EmitIsEqual.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

Action text(Emission& e, std::string s) {
  return [&e, s = std::move(s)] { e.c(s); };
}

// "<type>_<method>(cx, <args>)" of the type's own method.
void emitOwnCall(Emission& e, TMethodName method, const TypeRef& t, std::string arg) {
  e.emitFunCall(method, t, {}, {text(e, std::move(arg))});
}

// The comparison of `a` and `b` in two calls of one method of the type:
// "<m>(cx, x) != <m>(cx, y)".
void emitDiffers(Emission& e, TMethodName method, const TypeRef& t) {
  emitOwnCall(e, method, t, "x");
  e.c(" != ");
  emitOwnCall(e, method, t, "y");
}

// "<field type>_isequal(cx, <a>, <b>)".
void emitEqualCall(Emission& e, const FieldSpec& f, const Action& a, const Action& b) {
  e.emitFunCall(TMethodName::TMisequal, getType(f), {}, {a, b});
}


void emitDecl(Emission& e, const TypeRef& t, const Action& body) {
  const auto param = [&e, &t](const char* name) {
    return ActionParam{[&e, &t] { emitCType(e, t); }, text(e, name)};
  };
  e.emitFunDecl(text(e, "int"), TMethodName::TMisequal, t, {}, {param("x"), param("y")}, body);
}

void emitIntegerIsEqual(Emission& e, const TypeRef& t) {
  emitDecl(e, t, [&] {
    e.l("{");
    e.indent([&] { e.l("return x == y;"); });
    e.l("}");
  });
}

// "<side>-><m>.<fd>" of one field of an alternative.
Action memberOf(Emission& e, const char* side, const TagSpec& tag, const FieldSpec& f) {
  return [&e, side, &tag, &f] {
    e.c(side);
    e.c("->");
    emitFieldName(e, tag);
    e.c(".");
    emitFieldName(e, f);
  };
}

void emitTaggedIsEqual(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("if(x == y) return 1;");
      e.l("if(x == NULL || y == NULL) return 0;");
      e.l("if(");
      emitDiffers(e, TMethodName::TMgettag, t);
      e.c(") return 0;");
      e.l("switch(");
      emitOwnCall(e, TMethodName::TMgettag, t, "x");
      e.c("){");
      e.indent([&] {
        for (const auto& [tag, fields] : alternatives) {
          e.l("case ");
          emitTagName(e, tag);
          e.c(":");
          e.indent([&] {
            for (const auto& f : fields) {
              e.l("if(!");
              emitEqualCall(e, f, memberOf(e, "x", tag, f), memberOf(e, "y", tag, f));
              e.c(") return 0;");
            }
            e.l("break;");
          });
        }
        e.l("default:");
        e.indent([&] { e.l("return 0;"); });
      });
      e.l("}");
      e.l("return 1;");
    });
    e.l("}");
  });
}

// "<chunk>-><f>[<slot>]" of a container's element array.
Action elementOf(Emission& e, const char* chunk, const FieldSpec& element, const char* slot) {
  return [&e, chunk, &element, slot] {
    e.c(chunk);
    e.c("->");
    emitFieldName(e, element);
    e.c("[");
    e.c(slot);
    e.c("]");
  };
}

void emitContainerIsEqual(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("int xn = 0, yn = 0;");
      e.l("");
      emitCType(e, t);
      e.c(" m = x;");
      e.l("");
      emitCType(e, t);
      e.c(" n = y;");
      e.l("if(x == y) return 1;");
      e.l("if(x == NULL) return ");
      emitOwnCall(e, TMethodName::TMlength, t, "y");
      e.c(" == 0;");
      e.l("if(y == NULL) return ");
      emitOwnCall(e, TMethodName::TMlength, t, "x");
      e.c(" == 0;");
      e.l("if(");
      emitDiffers(e, TMethodName::TMlength, t);
      e.c(") return 0;");
      e.l("while(n->chunk_num == 0 && n->next != y) n = n->next;");
      e.l("do {");
      e.indent([&] {
        e.l("for(xn = 0; xn < m->chunk_num; xn++) {            ");
        e.indent([&] {
          e.l("if (!");
          emitEqualCall(e, element, elementOf(e, "m", element, "xn"), elementOf(e, "n", element, "yn"));
          e.c(") return 0;");
          e.l("yn++;");
          e.l("if (yn >= n->chunk_num){");
          e.indent([&] {
            e.l("n = n->next;");
            e.l("yn = 0;");
          });
          e.l("}");
        });
        e.l("}");
        e.l("m = m->next;");
      });
      e.l("} while(m != x);");
      e.l("return 1;");
    });
    e.l("}");
  });
}

}  // namespace

void emitIsEqual(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& ty) { emitIntegerIsEqual(e, ty); }, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitTaggedIsEqual(e, ty, alternatives);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitContainerIsEqual(e, ty, element);
      });
}

}  // namespace kelvarn
