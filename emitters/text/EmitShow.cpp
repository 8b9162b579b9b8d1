// The printer of every integer, tagged and container type: `show` turns a
// value into a new string holding its textual form, the form that the
// generated readers parse back. Every type also gets `show_append`, which
// writes the text at the end of a string being built and returns its new
// last chunk; `show` appends to a new empty string, and the printers of
// fields and elements append where the enclosing printer left off, so
// printing takes time linear in the size of the value. The string type's
// printers are fixed text.
//
// A type whose values can nest without bound prints through a walk that
// takes the same C stack at any depth: its direct printer calls the direct
// printers of its fields down to SHOW_DIRECT_DEPTH levels (the fast way
// for the common shallow value), and below that the value is printed by
// steps whose pending continuations are kept on the heap: a step writes up
// to its next nested value, pushes its own continuation and the nested
// value's step, and returns; a loop pops and runs steps until none is
// left (the walk runtime's show_walk). The steps tell the walk guard of
// every object they enter, which finds a value that holds itself: such a
// value nests without end, so it always reaches the steps, and the direct
// printers, bounded in depth, need not tell the guard. Any other type prints directly, as deep
// as its definitions go.
#include "emitters/text/EmitShow.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeGraph.hpp"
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

// Whether values of the type can nest without bound: a type of a loop of
// definitions is reached from it. Its printer walks; the printer of any
// other type calls its fields' printers directly, as deep as its
// definitions go and no deeper.
bool walks(const TypeRef& t) { return nestsWithoutBound(t); }

// The step's parameters besides the context.
const std::initializer_list<Param> kStepParams{Param{"struct show_walk *", "show_sw"},
                                               Param{"struct QLstring *", "tail"}, Param{"void *", "show_obj"},
                                               Param{"void *", "show_chunk"}, Param{"unsigned int ", "show_state"}};

// "show_push(show_sw, <type's step>, <obj>, <chunk>, <state>);"
void emitPush(Emission& e, const TypeRef& t, std::string_view obj, std::string_view chunk, std::string_view state) {
  e.line("show_push(show_sw, $step$, $obj$, $chunk$, $state$);",
         {{"step", e.name(TMethodName::TMshow, t, {"step"})}, {"obj", obj}, {"chunk", chunk}, {"state", state}});
}

// "if (GC_WALK_ENTER(&show_sw->guard, x)) show_holds_itself(show_sw);"
void emitEnter(Emission& e) {
  e.block(R"(
    if (GC_WALK_ENTER(&show_sw->guard, x))
      show_holds_itself(show_sw);
  )");
}

// show and show_append of a walking type: each starts a walk at the type's
// direct printer, naming itself for the message about a value that holds
// itself; show stops, naming itself, on a NULL context.
void emitWalkEntries(Emission& e, const TypeRef& t) {
  const std::string direct = e.name(TMethodName::TMshow, t, {"direct"});
  const std::string show = e.name(TMethodName::TMshow, t);
  const std::string append = e.name(TMethodName::TMshow, t, kAppendSuffix);
  emitLibraryHeader(e, getFileName(t, ".c"));
  e.function("struct QLstring *", TMethodName::TMshow, t, {}, {Param{getTypeType(t), "x"}}, [&] {
    e.block(R"(
      {
        struct QLstring *retval;
        struct show_walk show_sw;
        GC_REQUIRE(cx != NULL, "$show$", "NULL context");
        retval = QLstring_new(cx);
        show_walk_init(&show_sw, cx, "$show$");
        (void)$direct$(cx, &show_sw, retval, x, 0);
        show_walk_end(&show_sw);
        return retval;
      }
    )",
            {{"show", show}, {"direct", direct}});
  });
  emitAppendFunction(e, TMethodName::TMshow, t, {Param{getTypeType(t), "x"}}, [&] {
    e.block(R"(
      struct show_walk show_sw;
      show_walk_init(&show_sw, cx, "$append$");
      tail = $direct$(cx, &show_sw, tail, x, 0);
      show_walk_end(&show_sw);
      return tail;
    )",
            {{"append", append}, {"direct", direct}});
  });
}

// The direct printer's parameters besides the context.
const std::initializer_list<Param> kDirectParams{Param{"struct show_walk *", "show_sw"},
                                                 Param{"struct QLstring *", "tail"}, Param{"void *", "show_obj"},
                                                 Param{"unsigned int ", "show_depth"}};

// "tail = <printer of the value>;": a type that walks is printed by its
// direct printer one level deeper, or below SHOW_DIRECT_DEPTH by a walk
// from its step; any other by its appending printer.
void emitAppendNested(Emission& e, const FieldSpec& value, const std::string& argument) {
  const TypeRef& type = getType(value);
  if (!walks(type)) {
    emitAppendShown(e, value, argument);
    return;
  }
  e.block(R"(
    if (show_depth < SHOW_DIRECT_DEPTH)
      tail = $direct$(cx, show_sw, tail, $value$, show_depth + 1);
    else
      tail = show_walk_from(cx, show_sw, tail, $step$, $value$);
  )",
          {{"direct", e.name(TMethodName::TMshow, type, {"direct"})},
           {"step", e.name(TMethodName::TMshow, type, {"step"})},
           {"value", argument}});
}

// show and show_append, and the direct printer of a walking type, whose
// body declares "<T> x = show_obj;" before `body`; the walk itself is the
// walk runtime's (show_walk, in the library's header).
void emitDirect(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  emitWalkEntries(e, t);
  e.libraryFunction("struct QLstring *", TMethodName::TMshow, t, {"direct"}, kDirectParams, [&] {
    emitBody(e, [&] {
      e.line("$type$ x = show_obj;", {{"type", getTypeType(t)}});
      body();
    });
  });
}

// The text of a field that holds no walk: "tail = <printer>(...);" and
// its closer.
void emitFlatField(Emission& e, const FieldSpec& field, const std::string& value) {
  emitAppendShown(e, field, value);
  emitAppendText(e, fieldCloser(field));
}

// The alternative's literal and a blank, then every field followed by its
// postfix or a blank. A NULL object (a field that was never set, an absent
// element) prints as the word NULL and a blank, which no literal of the
// library begins with.
void emitShowTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  if (!walks(t)) {
    emitShowFunctions(e, t, [&] {
      e.line("if (x == NULL) {");
      e.indent([&] { e.line("return $append$;", {{"append", appendText(std::string(textform::kAbsent) + " ")}}); });
      e.line("}");
      emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        emitAppendText(e, getTagLiteral(tag) + " ");
        for (const FieldSpec& field : fields)
          emitFlatField(e, field, "x->" + getFieldName(tag) + "." + getFieldName(field));
      });
      e.line("return tail;");
    });
    return;
  }
  emitDirect(e, t, [&] {
    e.line("if (x == NULL) {");
    e.indent([&] { e.line("return $append$;", {{"append", appendText(std::string(textform::kAbsent) + " ")}}); });
    e.line("}");
    emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
      emitAppendText(e, getTagLiteral(tag) + " ");
      for (const FieldSpec& field : fields) {
        emitAppendNested(e, field, "x->" + getFieldName(tag) + "." + getFieldName(field));
        emitAppendText(e, fieldCloser(field));
      }
    });
    e.line("return tail;");
  });
  // The step: at state 0 the literal and the fields up to the first that
  // walks, at state k (the k-th walking field printed) its closer and the
  // fields up to the next; the last state leaves the object.
  e.libraryFunction("struct QLstring *", TMethodName::TMshow, t, {"step"}, kStepParams, [&] {
    emitBody(e, [&] {
      e.line("$type$ x = show_obj;", {{"type", getTypeType(t)}});
      e.line("(void)show_chunk;");
      e.line("if (x == NULL) {");
      e.indent([&] { e.line("return $append$;", {{"append", appendText(std::string(textform::kAbsent) + " ")}}); });
      e.line("}");
      emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        const auto member = [&](const FieldSpec& field) {
          return "x->" + getFieldName(tag) + "." + getFieldName(field);
        };
        bool nested = false;
        for (const FieldSpec& field : fields) nested = nested || walks(getType(field));
        if (!nested) {
          emitAppendText(e, getTagLiteral(tag) + " ");
          for (const FieldSpec& field : fields) emitFlatField(e, field, member(field));
          return;
        }
        e.line("switch (show_state) {");
        e.line("case 0:");
        unsigned state = 0;
        e.indent([&] {
          emitEnter(e);
          emitAppendText(e, getTagLiteral(tag) + " ");
        });
        for (const FieldSpec& field : fields) {
          if (!walks(getType(field))) {
            e.indent([&] { emitFlatField(e, field, member(field)); });
            continue;
          }
          ++state;
          e.indent([&] {
            emitPush(e, t, "x", "NULL", std::to_string(state));
            emitPush(e, getType(field), member(field), "NULL", "0");
            e.line("return tail;");
          });
          e.line("case $state$:", {{"state", std::to_string(state)}});
          e.indent([&] { emitAppendText(e, fieldCloser(field)); });
        }
        e.indent([&] { e.line("break;"); });
        e.line("default:");
        e.indent([&] { e.line("break;"); });
        e.line("}");
        e.line("GC_WALK_LEAVE(&show_sw->guard, x);");
      });
      e.line("return tail;");
    });
  });
}

// "[", every element of every chunk of the ring from the base chunk, "]".
// A NULL container (a field that was never set) prints as "[]", the text of
// an empty one. Integers are separated by one blank, since their texts would
// otherwise run together into one number; the texts of other elements end
// or begin with their own delimiters.
void emitShowContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  if (!walks(t)) {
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
    return;
  }
  emitDirect(e, t, [&] {
    e.line("$type$ m = x;", {{"type", getTypeType(t)}});
    e.line("int i;");
    emitAppendText(e, "[");
    e.line("if (x == NULL)");
    e.indent([&] { e.line("return $append$;", {{"append", appendText("]")}}); });
    e.line("do{");
    e.indent([&] {
      e.line("for(i = 0; i < m->chunk_num; i++) {");
      e.indent([&] { emitAppendNested(e, element, "m->" + getFieldName(element) + "[i]"); });
      e.line("}");
    });
    e.line("} while((m = m->next) != x);");
    emitAppendText(e, "]");
    e.line("return tail;");
  });
  // The step: without a chunk it begins the container; then it goes on at
  // element `show_state` of chunk `show_chunk`, pushing its continuation
  // before each element that walks.
  const std::string elementAt = "m->" + getFieldName(element) + "[i]";
  e.libraryFunction("struct QLstring *", TMethodName::TMshow, t, {"step"}, kStepParams, [&] {
    emitBody(e, [&] {
      e.line("$type$ x = show_obj;", {{"type", getTypeType(t)}});
      e.line("$type$ m = show_chunk;", {{"type", getTypeType(t)}});
      e.line("int i = (int)show_state;");
      e.line("if (m == NULL) {");
      e.indent([&] {
        emitAppendText(e, "[");
        e.line("if (x == NULL)");
        e.indent([&] { e.line("return $append$;", {{"append", appendText("]")}}); });
        emitEnter(e);
        e.line("m = x;");
      });
      e.line("}");
      e.line("for (;;) {");
      e.indent([&] {
        e.line("if (i < m->chunk_num) {");
        e.indent([&] {
          emitPush(e, t, "x", "m", "(unsigned int)i + 1");
          emitPush(e, getType(element), elementAt, "NULL", "0");
          e.line("return tail;");
        });
        e.line("}");
        e.line("i = 0;");
        e.line("if ((m = m->next) == x)");
        e.indent([&] { e.line("break;"); });
      });
      e.line("}");
      e.line("GC_WALK_LEAVE(&show_sw->guard, x);");
      e.line("return $append$;", {{"append", appendText("]")}});
    });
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
