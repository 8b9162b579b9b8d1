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

// "int <type>_isequal(<type> x, <type> y)" with the body `body` writes.
void emitIsEqualFunction(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  const std::string type = getTypeType(t);
  e.function("int", TMethodName::TMisequal, t, {}, {Param{type, "x"}, Param{type, "y"}}, body);
}

void emitIntegerIsEqual(Emission& e, const TypeRef& t) {
  emitIsEqualFunction(e, t, [&] {
    e.block(R"(
      {
        (void)cx;
        return x == y;
      }
    )");
  });
}

// Per alternative: its fields pairwise, each by its own type's isequal.
void emitAlternativeComparisons(Emission& e, const std::vector<Alternative>& alternatives) {
  emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
    for (const auto& f : fields)
      e.line("if(!$isequal$(cx, x->$alternative$.$field$, y->$alternative$.$field$)) return 0;",
             {{"isequal", e.name(TMethodName::TMisequal, getType(f))},
              {"alternative", getFieldName(tag)},
              {"field", getFieldName(f)}});
    e.line("break;");
  });
  e.block(R"(
    default:
      return 0;
  )");
}

void emitTaggedIsEqual(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const std::string tagX = e.call(TMethodName::TMgettag, t, {"x"});
  const std::string tagY = e.call(TMethodName::TMgettag, t, {"y"});
  emitIsEqualFunction(e, t, [&] {
    e.line("{");
    e.indent([&] {
      e.block(R"(
        if(x == y) return 1;
        if(x == NULL || y == NULL) return 0;
        if($tagX$ != $tagY$) return 0;
        switch($tagX$){
      )",
              {{"tagX", tagX}, {"tagY", tagY}});
      e.indent([&] { emitAlternativeComparisons(e, alternatives); });
      e.block(R"(
        }
        return 1;
      )");
    });
    e.line("}");
  });
}

// The blanks that the generated loop head has always ended with.
constexpr std::string_view kLoopHeadTrail = "            ";

void emitContainerIsEqual(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIsEqualFunction(e, t, [&] {
    e.block(R"(
      {
        int xn = 0, yn = 0;
        $type$ m = x;
        $type$ n = y;
        if(x == y) return 1;
        if(x == NULL) return $lengthY$ == 0;
        if(y == NULL) return $lengthX$ == 0;
        if($lengthX$ != $lengthY$) return 0;
        while(n->chunk_num == 0 && n->next != y) n = n->next;
        do {
          for(xn = 0; xn < m->chunk_num; xn++) {$trail$
            if (!$isequal$(cx, m->$elements$[xn], n->$elements$[yn])) return 0;
            yn++;
            if (yn >= n->chunk_num){
              n = n->next;
              yn = 0;
            }
          }
          m = m->next;
        } while(m != x);
        return 1;
      }
    )",
            {{"type", getTypeType(t)},
             {"lengthX", e.call(TMethodName::TMlength, t, {"x"})},
             {"lengthY", e.call(TMethodName::TMlength, t, {"y"})},
             {"trail", kLoopHeadTrail},
             {"isequal", e.name(TMethodName::TMisequal, getType(element))},
             {"elements", getFieldName(element)}});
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
