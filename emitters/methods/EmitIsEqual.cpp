// `isequal` of integer, tagged and container types (the string type's is
// fixed text). Two tagged values are equal when they are the same object or
// carry the same tag and equal fields; two containers when they are the same
// object or hold pairwise equal elements in ring order. Equality is deep.
//
// A comparison keeps the C stack it takes bounded whatever the nesting:
// `X_isequal` hands the pair to the walk of the walk runtime (GC_isequal_run).
// Each type has a direct function, `X_isequal_direct`, which compares what
// it can at once and then, in the fields' order, the nested pairs that
// differ as pointers: by calls of their direct functions down to
// GC_ISEQUAL_DIRECT_DEPTH levels, and below that by the walk's loop, which
// runs the steps of the types. A step, `X_isequal_step`, compares what it can
// at once and pushes the nested pairs that differ, the first field on top
// so that fields are compared in their order; a container's step becomes a
// cursor over the elements (`X_isequal_elements`), which stays under the
// pair of the element it pushed unless that was the last one. Both are
// extern, for the types that hold X's values. Nested comparisons go through
// them, not through the public functions, which -w lets a program replace.
//
// A NULL tagged value (a field that `new` left unset) equals only NULL. A
// NULL container equals every empty container, as it prints and encodes as
// the empty one (the string type does the same for a NULL string). A
// container's base chunk may be empty while later chunks hold elements
// (remove keeps an emptied base chunk in the ring): the cursor passes over
// empty chunks on both sides.
//
// The steps tell the walk guard of the walk runtime of every object of the first
// value whose fields or elements they go into, so that a value that holds
// itself stops the comparison with the public function's name instead of
// walking forever. Such a value nests without end, so it always reaches the
// steps: the direct functions, bounded in depth, need not tell the guard.
#include "emitters/methods/EmitIsEqual.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr std::string_view kStepParams = "(struct GC_isequal *eq_walk, struct GC_isequal_frame *eq_frame)";

constexpr std::string_view kDirectParams =
    "(struct GC_isequal *eq_walk, void *eq_x, void *eq_y, unsigned int eq_depth)";

std::string stepName(const Emission& e, const TypeRef& t) { return e.name(TMethodName::TMisequal, t, {"step"}); }
std::string directName(const Emission& e, const TypeRef& t) { return e.name(TMethodName::TMisequal, t, {"direct"}); }

// Whether values of `t` are compared by a step of their own (tagged and
// container types), rather than at once (integers, strings).
bool hasStep(const TypeRef& t) {
  return !std::holds_alternative<TypePrimInt>(t) && !std::holds_alternative<TypePrimString>(t);
}

// The walk (of the walk runtime, in the library's header) and the includes
// that 00PrimInt.c needs for it.
void emitWalk(Emission& e) {
  emitLibraryHeader(e, "00PrimInt.c");
  for (const char* header : {"stdio.h", "stdlib.h", "string.h"})
    e.filepart({"00PrimInt.c", slot::kIncludes, std::string("include ") + header}, [&] {
      e.line("#include <$header$>", {{"header", header}});
    });
}

// The prototypes of the step and the direct function of `callee` in the
// source of `user`.
void emitStepPrototype(Emission& e, const TypeRef& user, const TypeRef& callee) {
  const std::string source = getFileName(user, ".c");
  emitLibraryHeader(e, source);
  e.filepart({source, slot::kDeclarations, "prototype for isequal step " + getTypeName(callee)}, [&] {
    e.line("int $step$$params$;", {{"step", stepName(e, callee)}, {"params", kStepParams}});
    e.line("int $direct$$params$;", {{"direct", directName(e, callee)}, {"params", kDirectParams}});
  });
}

// "int X_isequal_direct(eq_walk, eq_x, eq_y, eq_depth)": the context as
// `cx`, then what `body` writes.
void emitDirect(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  e.filepart({getFileName(t, ".c"), slot::kDefinition, "isequal direct"}, [&] {
    e.line("int");
    e.line("$name$$params$", {{"name", directName(e, t)}, {"params", kDirectParams}});
    e.line("{");
    e.indent([&] {
      e.line("struct GC_context *cx = eq_walk->cx;");
      body();
    });
    e.line("}");
  });
}

// "if (<a> != <b> && (eq_r = <the comparison of a and b>) <= 0) return
// eq_r;": the nested pair (a, b) of type `ty`, compared next when it
// differs as pointers.
void emitNestedPair(Emission& e, const TypeRef& ty, std::string_view a, std::string_view b) {
  e.line("if ($a$ != $b$ && (eq_r = GC_ISEQUAL_NESTED(eq_walk, eq_depth, $direct$, $step$, $a$, $b$)) <= 0)",
         {{"a", a}, {"b", b}, {"direct", directName(e, ty)}, {"step", stepName(e, ty)}});
  e.indent([&] { e.line("return eq_r;"); });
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
        return GC_isequal_run(cx, "$name$", $direct$, x, y);
      }
    )",
            {{"name", e.name(TMethodName::TMisequal, t)}, {"direct", directName(e, t)}});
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

// The comparison of two tagged values x and y: per alternative, the
// integers and strings at once, then the nested pairs that differ as
// pointers, by the direct function (`direct`: compared next, in the fields'
// order) or by the step (pushed, the last field first).
void emitTaggedComparison(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives, bool direct) {
  e.block(R"(
    (void)cx;
    if (x == y) return 1;
    if (x == NULL || y == NULL) return 0;
    if (GETTAG(x) != GETTAG(y)) return 0;
    switch (GETTAG(x)) {
  )");
  e.indent([&] {
    emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
      auto member = [&](const char* side, const FieldSpec& f) {
        return std::string(side) + "->" + getFieldName(tag) + "." + getFieldName(f);
      };
      bool nested = false;
      for (const auto& f : fields) {
        if (!hasStep(getType(f))) {
          emitCompareNow(e, getType(f), member("x", f), member("y", f));
          continue;
        }
        nested = true;
        emitStepPrototype(e, t, getType(f));
      }
      if (direct) {
        for (const auto& f : fields)
          if (hasStep(getType(f))) emitNestedPair(e, getType(f), member("x", f), member("y", f));
      } else if (nested) {
        e.line("if (GC_ISEQUAL_ENTER(eq_walk, x)) return -1;");
        for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
          if (!hasStep(getType(*f))) continue;
          const std::string a = member("x", *f), b = member("y", *f);
          e.line("if ($a$ != $b$) GC_ISEQUAL_PUSH(eq_walk, $step$, $a$, $b$);",
                 {{"a", a}, {"b", b}, {"step", stepName(e, getType(*f))}});
        }
      }
      e.line("break;");
    });
    e.block(R"(
      default:
        return 0;
    )");
  });
  e.block(R"(
    }
    return 1;
  )");
}

// The direct function of a tagged type.
void emitTaggedDirect(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  bool anyNested = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) anyNested = anyNested || hasStep(getType(f));
  emitDirect(e, t, [&] {
    e.line("$type$x = eq_x;", {{"type", getTypeType(t)}});
    e.line("$type$y = eq_y;", {{"type", getTypeType(t)}});
    e.line(anyNested ? "int eq_r;" : "(void)eq_walk;");
    e.line("(void)eq_depth;");
    emitTaggedComparison(e, t, alternatives, true);
  });
}

void emitTaggedIsEqual(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitWalkingIsEqual(e, t);
  emitStepPrototype(e, t, t);
  emitTaggedDirect(e, t, alternatives);
  emitStep(e, t, "isequal step", stepName(e, t), false, "x", "y",
           [&] { emitTaggedComparison(e, t, alternatives, false); });
}

// "<count> = <length of a>;" and the comparison of the lengths of the
// containers `a` and `b` (NULL has none): different lengths differ, and
// two empty containers are equal.
void emitLengthChecks(Emission& e, const TypeRef& t, std::string_view count, std::string_view a, std::string_view b) {
  e.block(R"(
    $count$ = $lengthA$;
    if ($count$ != $lengthB$) return 0;
    if ($count$ == 0) return 1;
  )",
          {{"count", count},
           {"lengthA", e.call(TMethodName::TMlength, t, {a})},
           {"lengthB", e.call(TMethodName::TMlength, t, {b})}});
}

// The head of the loop over the elements of two containers in ring order:
// their chunks in m and n, their places in them in xi and yi, passing over
// empty chunks; `left` counts the pairs still to compare.
void emitElementsLoop(Emission& e) {
  e.block(R"(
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
  if (nested) emitStepPrototype(e, t, elementType);
  const std::string a = "m->" + getFieldName(element) + "[xi]";
  const std::string b = "n->" + getFieldName(element) + "[yi]";
  // The direct function: the lengths, then the elements in ring order, with
  // their chunks in m and n and their places in them in xi and yi.
  emitDirect(e, t, [&] {
    e.line("$type$m = eq_x;", {{"type", getTypeType(t)}});
    e.line("$type$n = eq_y;", {{"type", getTypeType(t)}});
    e.line("int xi = 0, yi = 0, left;");
    if (nested)
      e.line("int eq_r;");
    else
      e.block(R"(
        (void)eq_walk;
        (void)eq_depth;
      )");
    e.line("if (m == n) return 1;");
    emitLengthChecks(e, t, "left", "m", "n");
    emitElementsLoop(e);
    e.indent([&] {
      if (nested)
        emitNestedPair(e, elementType, a, b);
      else
        emitCompareNow(e, elementType, a, b);
      e.line("xi++;");
      e.line("yi++;");
    });
    e.line("}");
    e.line("return 1;");
  });
  emitStep(e, t, "isequal step", stepName(e, t), false, "x", "y", [&] {
    e.line("int n;");
    e.line("if (x == y) return 1;");
    emitLengthChecks(e, t, "n", "x", "y");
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
  // Keyed to stand before the step, which names it.
  emitStep(e, t, "isequal elements", elements, true, "m", "n", [&] {
    e.block(R"(
      int xi = eq_frame->xi, yi = eq_frame->yi, left = eq_frame->left;
      (void)cx;
    )");
    emitElementsLoop(e);
    e.indent([&] {
      if (!nested) {
        emitCompareNow(e, elementType, a, b);
      } else {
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
