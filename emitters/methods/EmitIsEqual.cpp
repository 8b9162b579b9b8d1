// `isequal` of integer, tagged and container types (the string type's is
// fixed text). Two tagged values are equal when they are the same object or
// carry the same tag and equal fields; two containers when they are the same
// object or hold pairwise equal elements in ring order. Equality is deep.
//
// A comparison keeps the C stack it takes the same whatever the nesting:
// `X_isequal` hands the pair to the walk of 00PrimInt.c (IsEqualWalk.c),
// which runs the steps of the types from one loop. Each type has a step,
// `X_isequal_step` (extern, so that the steps of the types holding X's values
// push it), which compares what it can at once and pushes the nested pairs
// that differ as pointers, the first field on top so that fields are
// compared in their order; a container's step becomes a cursor over the
// elements (`X_isequal_elements`), which stays under the pair of the element
// it pushed unless that was the last one. Nested comparisons go through the
// steps, not through the public functions, which -w lets a program replace.
//
// A NULL tagged value (a field that `new` left unset) equals only NULL. A
// NULL container equals every empty container, as it prints and encodes as
// the empty one (the string type does the same for a NULL string). A
// container's base chunk may be empty while later chunks hold elements
// (remove keeps an emptied base chunk in the ring): the cursor passes over
// empty chunks on both sides.
//
// The walk guard of the engine is told of every object of the first value
// whose fields or elements the walk goes into, so that a value that holds
// itself stops the comparison with the public function's name instead of
// walking forever.
#include "emitters/methods/EmitIsEqual.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

// The walk's fixed text, embedded from emitters/runtime/IsEqualWalk.[ch].
extern const std::string_view kelvarn_text_IsEqualWalk_c;
extern const std::string_view kelvarn_text_IsEqualWalk_h;

namespace kelvarn {

namespace {

constexpr std::string_view kStepParams = "(struct GC_isequal *eq_walk, struct GC_isequal_frame *eq_frame)";

std::string stepName(const Emission& e, const TypeRef& t) { return e.name(TMethodName::TMisequal, t, {"step"}); }

// Whether values of `t` are compared by a step of their own (tagged and
// container types), rather than at once (integers, strings).
bool hasStep(const TypeRef& t) {
  return !std::holds_alternative<TypePrimInt>(t) && !std::holds_alternative<TypePrimString>(t);
}

// The walk in the shared files, and what a type's source needs for its steps:
// the walk's declarations and the prototype of the step of `callee`.
void emitWalk(Emission& e) {
  e.filepart({"00PrimInt.h", slot::kDeclarations, "isequal walk"},
             [&] { emitFixedText(e, kelvarn_text_IsEqualWalk_h); });
  for (const char* header : {"stdio.h", "stdlib.h", "string.h"})
    e.filepart({"00PrimInt.c", slot::kIncludes, std::string("include ") + header}, [&] {
      e.line("#include <$header$>", {{"header", header}});
    });
  e.filepart({"00PrimInt.c", slot::kDeclarations, "isequal walk"},
             [&] { emitFixedText(e, kelvarn_text_IsEqualWalk_c); });
}

void emitStepPrototype(Emission& e, const TypeRef& user, const TypeRef& callee) {
  const std::string source = getFileName(user, ".c");
  e.filepart({source, slot::kIncludes, "include 00PrimInt.h"}, [&] { e.line("#include \"00PrimInt.h\""); });
  e.filepart({source, slot::kDeclarations, "prototype for isequal step " + getTypeName(callee)}, [&] {
    e.line("int $step$$params$;", {{"step", stepName(e, callee)}, {"params", kStepParams}});
  });
}

// "int X_isequal(cx, x, y)": the walk from the pair (x, y) with X's step.
void emitIsEqualFunction(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  const std::string type = getTypeType(t);
  e.function("int", TMethodName::TMisequal, t, {}, {Param{type, "x"}, Param{type, "y"}}, body);
}

void emitWalkingIsEqual(Emission& e, const TypeRef& t) {
  emitIsEqualFunction(e, t, [&] {
    e.block(R"(
      {
        return GC_isequal_run(cx, "$name$", $step$, x, y);
      }
    )",
            {{"name", e.name(TMethodName::TMisequal, t)}, {"step", stepName(e, t)}});
  });
}

// A step's definition in the type's source: its head, the context as `cx`,
// the frame's pair as `first` and `second` of the type, and what `body`
// writes.
void emitStep(Emission& e, const TypeRef& t, std::string_view key, std::string_view name, bool isStatic,
              std::string_view first, std::string_view second, FunctionRef<void()> body) {
  e.filepart({getFileName(t, ".c"), slot::kDefinition, std::string(key)}, [&] {
    e.line(isStatic ? "static int" : "int");
    e.line("$name$$params$", {{"name", name}, {"params", kStepParams}});
    e.line("{");
    e.indent([&] {
      e.block(R"(
        struct GC_context *cx = eq_walk->cx;
        $type$$first$ = eq_frame->x;
        $type$$second$ = eq_frame->y;
      )",
              {{"type", getTypeType(t)}, {"first", first}, {"second", second}});
      body();
    });
    e.line("}");
  });
}

void emitIntegerIsEqual(Emission& e, const TypeRef& t) {
  emitWalk(e);
  emitIsEqualFunction(e, t, [&] {
    e.block(R"(
      {
        (void)cx;
        return x == y;
      }
    )");
  });
}

// The comparison of the values `a` and `b` of type `ty` at once, or the push
// of their pair when `ty` has a step.
void emitCompareNow(Emission& e, const TypeRef& ty, std::string_view a, std::string_view b) {
  const std::initializer_list<Hole> holes{{"a", a}, {"b", b}};
  if (std::holds_alternative<TypePrimString>(ty))
    e.line("if (!QLstring_isequal(cx, $a$, $b$)) return 0;", holes);
  else
    e.line("if ($a$ != $b$) return 0;", holes);
}

// Per alternative: the integers and strings at once, then the nested pairs
// that differ as pointers pushed, the last field first.
void emitAlternativeComparisons(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
    auto member = [&](const char* side, const FieldSpec& f) {
      return std::string(side) + "->" + getFieldName(tag) + "." + getFieldName(f);
    };
    bool nested = false;
    for (const auto& f : fields) {
      if (hasStep(getType(f)))
        nested = true;
      else
        emitCompareNow(e, getType(f), member("x", f), member("y", f));
    }
    if (nested) e.line("if (GC_ISEQUAL_ENTER(eq_walk, x)) return -1;");
    for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
      if (!hasStep(getType(*f))) continue;
      emitStepPrototype(e, t, getType(*f));
      const std::string a = member("x", *f), b = member("y", *f);
      e.line("if ($a$ != $b$) GC_ISEQUAL_PUSH(eq_walk, $step$, $a$, $b$);",
             {{"a", a}, {"b", b}, {"step", stepName(e, getType(*f))}});
    }
    e.line("break;");
  });
  e.block(R"(
    default:
      return 0;
  )");
}

void emitTaggedIsEqual(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitWalkingIsEqual(e, t);
  emitStepPrototype(e, t, t);
  emitStep(e, t, "isequal step", stepName(e, t), false, "x", "y", [&] {
    e.block(R"(
      (void)cx;
      if (x == y) return 1;
      if (x == NULL || y == NULL) return 0;
      if (GETTAG(x) != GETTAG(y)) return 0;
      switch (GETTAG(x)) {
    )");
    e.indent([&] { emitAlternativeComparisons(e, t, alternatives); });
    e.block(R"(
      }
      return 1;
    )");
  });
}

// The container's step: the lengths (NULL has none), then a cursor over the
// elements, a frame of its own: its chunks in x and y, its places in them in
// xi and yi, and the elements left.
void emitContainerIsEqual(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elementType = getType(element);
  const bool nested = hasStep(elementType);
  const std::string elements = e.name(TMethodName::TMisequal, t, {"elements"});
  emitWalkingIsEqual(e, t);
  emitStepPrototype(e, t, t);
  emitStep(e, t, "isequal step", stepName(e, t), false, "x", "y", [&] {
    e.block(
        R"(
      int n;
      if (x == y) return 1;
      n = $lengthX$;
      if (n != $lengthY$) return 0;
      if (n == 0) return 1;
    )",
        {{"lengthX", e.call(TMethodName::TMlength, t, {"x"})}, {"lengthY", e.call(TMethodName::TMlength, t, {"y"})}});
    if (nested) e.line("if (GC_ISEQUAL_ENTER(eq_walk, x)) return -1;");
    e.block(R"(
      GC_ISEQUAL_PUSH(eq_walk, $elements$, x, y);
      eq_walk->top[-1].xi = 0;
      eq_walk->top[-1].yi = 0;
      eq_walk->top[-1].left = n;
      return 1;
    )",
            {{"elements", elements}});
  });
  const std::string a = "m->" + getFieldName(element) + "[xi]";
  const std::string b = "n->" + getFieldName(element) + "[yi]";
  // Keyed to stand before the step, which names it.
  emitStep(e, t, "isequal elements", elements, true, "m", "n", [&] {
    e.block(R"(
      int xi = eq_frame->xi, yi = eq_frame->yi, left = eq_frame->left;
      (void)cx;
      while (left > 0) {
        while (xi >= m->chunk_num) {
          m = m->next;
          xi = 0;
        }
        while (yi >= n->chunk_num) {
          n = n->next;
          yi = 0;
        }
        left--;
    )");
    e.indent([&] {
      if (!nested) {
        emitCompareNow(e, elementType, a, b);
      } else {
        emitStepPrototype(e, t, elementType);
        // The frame is the one the loop has just taken off the stack: pushed
        // back, it stays under the element's pair.
        e.block(R"(
          if ($a$ != $b$) {
            if (left > 0) {
              eq_frame->x = m;
              eq_frame->y = n;
              eq_frame->xi = xi + 1;
              eq_frame->yi = yi + 1;
              eq_frame->left = left;
              eq_walk->top++;
            }
            GC_ISEQUAL_PUSH(eq_walk, $step$, $a$, $b$);
            return 1;
          }
        )",
                {{"a", a}, {"b", b}, {"step", stepName(e, elementType)}});
      }
      e.line("xi++;");
      e.line("yi++;");
    });
    e.block(R"(
      }
      return 1;
    )");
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
