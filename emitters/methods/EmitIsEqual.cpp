// `isequal` of integer, tagged and container types (the string type's is
// fixed text). Two tagged values are equal when they are the same object or
// carry the same tag and equal fields; two containers when they are the same
// object or hold pairwise equal elements in ring order. Equality is deep.
//
// A type whose values the walk handles (walksValues) compares through the
// walk of the walk runtime (Walk.h): `X_isequal` runs it (GC_walk_isequal)
// from X's step, `X_isequal_step`, which compares a pair in a frame of the
// walk: what it can at once (tags, integers, strings, lengths, the values
// of types that do not walk), then, in the fields' or elements' order, the
// nested pairs that differ as pointers through the walk, each in the frame
// above; it answers 0 as soon as a pair differs, which ends the walk. A
// step gets two different pointers: the entry and every nested pair answer
// equal pointers at once. Nested pairs of walking types go through the
// steps, not through the public functions, which -w lets a program
// replace. Any other type compares in a plain function, which calls those
// of what its values hold, as deep as its definitions go (as show prints).
//
// A NULL tagged value (a field that `new` left unset) equals only NULL. A
// NULL container equals every empty container, as it prints and encodes as
// the empty one (the string type does the same for a NULL string). A
// container's base chunk may be empty while later chunks hold elements
// (remove keeps an emptied base chunk in the ring): the loop passes over
// empty chunks on both sides.
//
// The walk's loop tells the walk guard of the objects of the first value
// in the frames it runs, so that a value that holds itself stops the
// comparison with the public function's name instead of walking forever.
#include "emitters/methods/EmitIsEqual.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeGraph.hpp"
#include "core/TypeQueries.hpp"
#include "core/WalkSteps.hpp"

namespace kelvarn {

namespace {

constexpr TMethodName kIsEqual = TMethodName::TMisequal;

std::string stepName(const Emission& e, const TypeRef& t) { return e.name(kIsEqual, t, {"step"}); }

// Whether values of `t` are compared by a step of their own (types whose
// values the walk handles), rather than at once (integers, strings, and by
// plain calls the tagged and container types that do not walk).
bool hasStep(const TypeRef& t) { return walksValues(t); }

// The walk (of the walk runtime, in the library's header) and the includes
// that 00PrimInt.c needs for it.
void emitWalk(Emission& e) {
  emitLibraryHeader(e, "00PrimInt.c");
  for (const char* header : {"stdio.h", "stdlib.h", "string.h"})
    e.filepart({"00PrimInt.c", slot::kIncludes, std::string("include ") + header}, [&] {
      e.line("#include <$header$>", {{"header", header}});
    });
}

// "int X_isequal(cx, x, y)" with `body`.
void emitIsEqualFunction(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  const std::string type = getTypeType(t);
  e.function("int", kIsEqual, t, {}, {Param{type, "x"}, Param{type, "y"}}, body);
}

// X_isequal of a tagged or container type: the walk from X's step.
void emitWalkingIsEqual(Emission& e, const TypeRef& t) {
  emitLibraryHeader(e, getFileName(t, ".c"));
  emitIsEqualFunction(e, t, [&] {
    e.block(R"(
      {
        return GC_walk_isequal(cx, $step$, x, y, "$name$");
      }
    )",
            {{"name", e.name(kIsEqual, t)}, {"step", stepName(e, t)}});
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

// The comparison of the values `a` and `b` of type `ty`, which has no step,
// at once: an integer's, a string's, or by the call of a type's isequal.
void emitCompareNow(Emission& e, const TypeRef& ty, const std::string& a, const std::string& b) {
  const std::initializer_list<Hole> holes{{"a", a}, {"b", b}};
  if (std::holds_alternative<TypePrimString>(ty))
    e.line("if (!QLstring_isequal(cx, $a$, $b$)) return 0;", holes);
  else if (std::holds_alternative<TypePrimInt>(ty))
    e.line("if ($a$ != $b$) return 0;", holes);
  else
    e.line("if (!$call$) return 0;", {{"call", e.call(kIsEqual, ty, {a, b})}});
}

// The nested pair (a, b) of type `ty`, when it differs as pointers,
// compared next in the frame above: when it is left to the loop or
// differs, the step keeps where it goes on (`at`), its objects (x and y,
// or x and the chunk n of a container, whose other places `keep` stores)
// in its frame and answers as the nested step did. A pair that is the step's `last` leaves it nothing to
// do: it answers what the pair does, and its frame answers so when the
// loop comes back to it.
void emitNestedPair(Emission& e, const TypeRef& self, const TypeRef& ty, std::string_view a, std::string_view b,
                    std::string_view at, bool last, std::string_view keep = "") {
  const std::string step = stepName(e, ty);
  const std::initializer_list<Hole> holes{{"a", a}, {"b", b}, {"step", step}};
  if (last) {
    e.line("if ($a$ != $b$)", holes);
    e.indent([&] { e.line("return GC_walk_last(cx, kv_walk, kv_frame, $step$, $a$, $b$, x);", holes); });
    return;
  }
  e.line("if ($a$ != $b$) {", holes);
  e.indent([&] {
    e.line("if ((kv_r = GC_walk_call(cx, kv_walk, kv_frame, $step$, $a$, $b$)) <= GC_WALK_LATER) {", holes);
    e.indent([&] {
      if (!keep.empty()) e.block(keep);
      e.line("return GC_walk_keep_objects(kv_frame, $self$, $at$, kv_r, x, $other$);",
             {{"self", stepName(e, self)}, {"at", at}, {"other", keep.empty() ? "y" : "n"}});
    });
    e.line("}");
  });
  e.line("}");
}

// Whether `f`, a field of one of `alternatives`, is the last of its
// alternative with a step.
bool lastNested(const std::vector<Alternative>& alternatives, const FieldSpec& f) {
  for (const Alternative& a : alternatives) {
    bool after = false;
    for (const FieldSpec& g : a.second) {
      if (after && hasStep(getType(g))) return false;
      after = after || &g == &f;
    }
    if (after) return true;
  }
  return false;
}

// The fields of `tag` that have no step compared at once.
void emitFieldsNow(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  for (const FieldSpec& f : fields)
    if (!hasStep(getType(f)))
      emitCompareNow(e, getType(f), "x->" + getFieldName(tag) + "." + getFieldName(f),
                     "y->" + getFieldName(tag) + "." + getFieldName(f));
}

// X_isequal of a tagged type whose values do not walk: the tags, then
// every field at once.
void emitPlainTaggedIsEqual(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  bool calls = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) calls = calls || !std::holds_alternative<TypePrimInt>(getType(f));
  emitIsEqualFunction(e, t, [&] {
    e.line("{");
    e.indent([&] {
      if (!calls) e.line("(void)cx;");
      e.block(R"(
        if (x == y) return 1;
        if (x == NULL || y == NULL) return 0;
        if (GETTAG(x) != GETTAG(y)) return 0;
        switch (GETTAG(x)) {
      )");
      emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        emitFieldsNow(e, tag, fields);
        e.line("break;");
      });
      e.block(R"(
        default:
          return 0;
        }
        return 1;
      )");
    });
    e.line("}");
  });
}

// The step of a tagged type: at case 0 the tags and, per alternative, the
// fields without a step at once, then the nested pairs in the fields'
// order, each further case going on behind one.
void emitTaggedIsEqual(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  if (!walksValues(t)) {
    emitPlainTaggedIsEqual(e, t, alternatives);
    return;
  }
  emitWalkingIsEqual(e, t);
  bool nested = false, notLast = false, calls = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) {
      calls = calls || !std::holds_alternative<TypePrimInt>(getType(f));
      if (hasStep(getType(f))) {
        nested = true;
        notLast = notLast || !lastNested(alternatives, f);
      }
    }
  emitWalkStep(
      e, kIsEqual, t,
      [&] {
        e.line("$type$x = kv_obj;", {{"type", getTypeType(t)}});
        e.line("$type$y = kv_other;", {{"type", getTypeType(t)}});
        if (notLast) e.line("unsigned long kv_r;");
        if (!nested && !calls) e.line("(void)cx;");
        const auto pair = [&](const TagSpec& tag, const FieldSpec& f, const std::string& at, bool last) {
          emitNestedPair(e, t, getType(f), "x->" + getFieldName(tag) + "." + getFieldName(f),
                         "y->" + getFieldName(tag) + "." + getFieldName(f), at, last);
        };
        WalkFieldRuns runs(
            e, [](const TagSpec&, const FieldSpec&) {},
            [&](const TagSpec& tag, const FieldSpec& f, const std::string& at) {
              pair(tag, f, at, lastNested(alternatives, f));
            },
            "break;");
        runs.nestingBy(hasStep).lastBy([&](const TagSpec& tag, const FieldSpec& f) { pair(tag, f, "", true); });
        e.block(R"(
          switch (__builtin_expect(kv_at, 0)) {
          case 0:
            if (x == NULL || y == NULL) return 0;
            if (GETTAG(x) != GETTAG(y)) return 0;
            switch (GETTAG(x)) {
        )");
        e.indent([&] {
          emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
            emitFieldsNow(e, tag, fields);
            runs.run(tag, fields);
          });
          e.block(R"(
            default:
              return 0;
            }
            break;
          )");
        });
        runs.emitCases([](const TagSpec&, const FieldSpec&) {});
        e.block(R"(
          }
          return GC_WALK_DONE;
        )");
      },
      nested ? std::initializer_list<const char*>{} : std::initializer_list<const char*>{"kv_walk", "kv_frame"});
}

// The elements of two containers in ring order, with their chunks in m and
// n and their places in them in xi and yi, passing over empty chunks;
// `left` counts the pairs still to compare, and `pair` compares the pair
// at xi and yi.
void emitElementPairs(Emission& e, FunctionRef<void()> pair) {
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
  e.indent([&] {
    pair();
    e.line("xi++;");
    e.line("yi++;");
  });
  e.line("}");
}

// The lengths of the containers x and `other` (NULL has none): "left = ";
// unequal lengths answer 0, none at all `none`.
void emitLengths(Emission& e, const TypeRef& t, std::string_view other, std::string_view none) {
  e.block(R"(
    left = $lengthX$;
    if (left != $lengthN$) return 0;
    if (left == 0) return $none$;
  )",
          {{"lengthX", e.call(TMethodName::TMlength, t, {"x"})},
           {"lengthN", e.call(TMethodName::TMlength, t, {std::string(other)})},
           {"none", none}});
}

// The step of a container type, or X_isequal when its values do not walk:
// the lengths, then the element pairs. The step goes on behind an element
// pair left to the loop from the chunks and places kept in its frame.
void emitContainerIsEqual(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elementType = getType(element);
  const bool nested = hasStep(elementType);
  const std::string a = "m->" + getFieldName(element) + "[xi]";
  const std::string b = "n->" + getFieldName(element) + "[yi]";
  if (!walksValues(t)) {
    emitIsEqualFunction(e, t, [&] {
      e.line("{");
      e.indent([&] {
        e.line("$type$m = x;", {{"type", getTypeType(t)}});
        e.line("$type$n = y;", {{"type", getTypeType(t)}});
        e.line("int xi = 0, yi = 0, left;");
        e.line("if (x == y) return 1;");
        emitLengths(e, t, "y", "1");
        emitElementPairs(e, [&] { emitCompareNow(e, elementType, a, b); });
        e.line("return 1;");
      });
      e.line("}");
    });
    return;
  }
  emitWalkingIsEqual(e, t);
  emitWalkStep(
      e, kIsEqual, t,
      [&] {
        e.line("$type$x = kv_obj;", {{"type", getTypeType(t)}});
        e.line("$type$m;", {{"type", getTypeType(t)}});
        e.line("$type$n = kv_other;", {{"type", getTypeType(t)}});
        e.line("int xi, yi, left;");
        if (nested) e.line("unsigned long kv_r;");
        e.line("if (__builtin_expect(kv_at == 0, 1)) {");
        e.indent([&] {
          emitLengths(e, t, "n", "GC_WALK_DONE");
          e.block(R"(
        m = x;
        xi = yi = 0;
      )");
        });
        e.line("} else {");
        e.indent([&] {
          e.block(R"(
        m = kv_frame->ptr.chunk;
        xi = kv_at;
        yi = (int)kv_frame->ofs;
        left = (int)kv_frame->size;
      )");
        });
        e.line("}");
        emitElementPairs(e, [&] {
          if (nested)
            emitNestedPair(e, t, elementType, a, b, "xi + 1", false, R"(
          kv_frame->ptr.chunk = m;
          kv_frame->ofs = (unsigned long)yi + 1;
          kv_frame->size = (unsigned long)left;
        )");
          else
            emitCompareNow(e, elementType, a, b);
        });
        e.line("return GC_WALK_DONE;");
      },
      nested ? std::initializer_list<const char*>{} : std::initializer_list<const char*>{"kv_walk", "kv_frame"});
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
