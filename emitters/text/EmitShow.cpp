// The printer of every integer, tagged and container type: `show` turns a
// value into a new string holding its textual form, the form that the
// generated readers parse back. Every type also gets `show_append`, which
// writes the text at the end of a string being built and returns its new
// last chunk; `show` appends to a new empty string, and the printers of
// fields and elements append where the enclosing printer left off, so
// printing takes time linear in the size of the value. The string type's
// printers are fixed text.
//
// A type whose values are walked (walksValues) prints through the walk of
// the walk runtime (Walk.h), which show and show_append start
// (GC_walk_text): its step, <Type>_show_step, gets the object and the
// string's last chunk as arguments, writes the object's text and, through
// the walk, the objects nested in it, and answers the new last chunk; a
// step left to the loop and called again from where its frame says takes
// the last chunk from what the step done last answered. Any other type
// prints by plain calls, as deep as its definitions go.
#include "emitters/text/EmitShow.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeGraph.hpp"
#include "core/TypeQueries.hpp"
#include "core/WalkSteps.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn {

namespace {

// show, "struct QLstring *<name>(struct GC_context *cx, <T>x)", which
// appends the text to a new empty string, and show_append, whose body
// `statements` writes.
void emitShowFunctions(Emission& e, const TypeRef& t, FunctionRef<void()> statements) {
  emitAppendingFunctions(e, TMethodName::TMshow, t, {Param{getTypeType(t), "x"}}, statements);
}

// Who writes a text: a public printer, through the string type's append,
// which checks its arguments, or a step, through the same append without
// the checks (QLstring_put), since the walk's start checked the context and
// the string once.
enum class Writer { kPublic, kStep };

// The arguments of QLstring_append_decimal for the integer `value`: its
// magnitude, taken in unsigned arithmetic, where the smallest value's cannot
// overflow, and whether it is negative.
std::string decimalArguments(bool isSigned, const std::string& value) {
  if (!isSigned) return "(unsigned long long)" + value + ", 0";
  return value + " < 0 ? 0ULL - (unsigned long long)" + value + " : (unsigned long long)" + value + ", " + value +
         " < 0";
}

// "QLstring_append_chararray(cx, tail, "<text>", <bytes>)", or QLstring_put
// for a step; appending to `to` rather than to tail.
std::string appendText(const std::string& text, Writer w, std::string_view to = "tail") {
  return std::string(w == Writer::kStep ? "QLstring_put" : "QLstring_append_chararray") + "(cx, " + std::string(to) +
         ", \"" + cStringText(text) + "\", " + std::to_string(text.size()) + ")";
}

// "tail = QLstring_append_chararray(cx, tail, "<text>", <bytes>);"
void emitAppendText(Emission& e, const std::string& text, Writer w, std::string_view to = "tail") {
  e.line("tail = $append$;", {{"append", appendText(text, w, to)}});
}

// "tail = " and the appending printer of `value`'s type applied to
// `argument`; in a step, an integer's decimal text without the call of its
// printer.
void emitAppendShown(Emission& e, const FieldSpec& value, const std::string& argument, Writer w) {
  if (const auto* integer = std::get_if<TypePrimInt>(&value.type); integer != nullptr && w == Writer::kStep) {
    e.line("tail = QLstring_append_decimal(cx, tail, $args$);",
           {{"args", decimalArguments(integer->isSigned, argument)}});
    return;
  }
  e.line("tail = $show$;", {{"show", e.call(TMethodName::TMshow, getType(value), kAppendSuffix, {"tail", argument})}});
}

// The decimal text of the value, written into the last chunk without going
// through snprintf.
void emitShowInt(Emission& e, const TypeRef& t) {
  const bool isSigned = std::get<TypePrimInt>(t).isSigned;
  emitShowFunctions(e, t, [&] {
    e.line("return QLstring_append_decimal(cx, tail, $args$);", {{"args", decimalArguments(isSigned, "x")}});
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

// Whether values of the type are printed by the walk.
bool walks(const TypeRef& t) { return walksValues(t); }

// show and show_append of a walking type: each runs the walk from the
// type's step, naming itself for the message about a value that holds
// itself; show stops, naming itself, on a NULL context.
void emitWalkEntries(Emission& e, const TypeRef& t) {
  const std::string step = e.name(TMethodName::TMshow, t, {"step"});
  const std::string show = e.name(TMethodName::TMshow, t);
  const std::string append = e.name(TMethodName::TMshow, t, kAppendSuffix);
  emitLibraryHeader(e, getFileName(t, ".c"));
  e.function("struct QLstring *", TMethodName::TMshow, t, {}, {Param{getTypeType(t), "x"}}, [&] {
    e.block(R"(
      {
        struct QLstring *retval;
        GC_REQUIRE(cx != NULL, "$show$", "NULL context");
        retval = QLstring_new(cx);
        (void)GC_walk_text(cx, $step$, x, retval, "$show$");
        return retval;
      }
    )",
            {{"show", show}, {"step", step}});
  });
  emitAppendFunction(e, TMethodName::TMshow, t, {Param{getTypeType(t), "x"}}, [&] {
    e.line("return GC_walk_text(cx, $step$, x, tail, \"$append$\");", {{"append", append}, {"step", step}});
  });
}

// The value `value` of a walking type, printed next in the frame above:
// when it is left to the loop, the step keeps in its frame where it goes
// on (`at`), its object and `chunk`, and answers GC_WALK_LATER; otherwise
// `tail` is the string's new last chunk, after which `closer` goes when
// there is one.
void emitNext(Emission& e, const TypeRef& self, const TypeRef& type, std::string_view value, std::string_view at,
              const std::string& closer = "", std::string_view chunk = "NULL") {
  e.line("if ((kv_r = GC_walk_call(cx, kv_walk, kv_frame, $step$, $value$, tail)) == GC_WALK_LATER)",
         {{"step", e.name(TMethodName::TMshow, type, {"step"})}, {"value", value}});
  e.indent([&] {
    e.line("return GC_walk_keep_objects(kv_frame, $self$, $at$, GC_WALK_LATER, x, $chunk$);",
           {{"self", e.name(TMethodName::TMshow, self, {"step"})}, {"at", at}, {"chunk", chunk}});
  });
  if (closer.empty())
    e.line("tail = (struct QLstring *)kv_r;");
  else
    emitAppendText(e, closer, Writer::kStep, "(struct QLstring *)kv_r");
}

// The text of a field that holds no walk: "tail = <printer>(...);" and
// its closer.
void emitFlatField(Emission& e, const FieldSpec& field, const std::string& value, Writer w) {
  emitAppendShown(e, field, value, w);
  emitAppendText(e, fieldCloser(field), w);
}

// The alternative's literal and a blank, then every field followed by its
// postfix or a blank. A NULL object (a field that was never set, an absent
// element) prints as the word NULL and a blank, which no literal of the
// library begins with.
void emitShowTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  if (!walks(t)) {
    emitShowFunctions(e, t, [&] {
      e.line("if (x == NULL) {");
      e.indent([&] {
        e.line("return $append$;", {{"append", appendText(std::string(textform::kAbsent) + " ", Writer::kPublic)}});
      });
      e.line("}");
      emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        emitAppendText(e, getTagLiteral(tag) + " ", Writer::kPublic);
        for (const FieldSpec& field : fields)
          emitFlatField(e, field, "x->" + getFieldName(tag) + "." + getFieldName(field), Writer::kPublic);
      });
      e.line("return tail;");
    });
    return;
  }
  // The step: at case 0 the literal and the fields up to the first that
  // walks, at case k (the k-th walking field printed, where the loop calls
  // the step again) its closer and the fields up to the next.
  const auto member = [](const TagSpec& tag, const FieldSpec& field) {
    return "x->" + getFieldName(tag) + "." + getFieldName(field);
  };
  bool nested = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) nested = nested || walks(getType(f));
  emitWalkEntries(e, t);
  emitWalkStep(
      e, TMethodName::TMshow, t,
      [&] {
        e.line("$type$ x = kv_obj;", {{"type", getTypeType(t)}});
        e.line("struct QLstring *tail = kv_other;");
        if (nested) e.line("unsigned long kv_r;");
        WalkFieldRuns runs(
            e,
            [&](const TagSpec& tag, const FieldSpec& field) {
              emitFlatField(e, field, member(tag, field), Writer::kStep);
            },
            [&](const TagSpec& tag, const FieldSpec& field, const std::string& at) {
              emitNext(e, t, getType(field), member(tag, field), at, fieldCloser(field));
            },
            "break;");
        e.line("switch (__builtin_expect(kv_at, 0)) {");
        e.line("case 0:");
        e.indent([&] {
          e.line("if (x == NULL)");
          e.indent([&] {
            e.line("return (unsigned long)$append$;",
                   {{"append", appendText(std::string(textform::kAbsent) + " ", Writer::kStep)}});
          });
          e.line("switch (GETTAG(x)) {");
          emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
            emitAppendText(e, getTagLiteral(tag) + " ", Writer::kStep);
            runs.run(tag, fields);
          });
          e.line("default:");
          e.indent([&] { e.line("break;"); });
          e.line("}");
          e.line("break;");
        });
        runs.emitCases([&](const TagSpec&, const FieldSpec& field) {
          emitAppendText(e, fieldCloser(field), Writer::kStep, "(struct QLstring *)kv_walk->result");
        });
        e.line("}");
        e.line("return (unsigned long)tail;");
      },
      nested ? std::initializer_list<const char*>{} : std::initializer_list<const char*>{"kv_walk", "kv_frame"});
}

// "[", every element of every chunk of the ring from the base chunk, "]".
// A NULL container (a field that was never set) prints as "[]", the text of
// an empty one. Integers are separated by one blank, since their texts would
// otherwise run together into one number; the texts of other elements end
// or begin with their own delimiters.
void emitShowContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  // "[", the elements by plain calls, "]", into `tail`, written by `w`
  const auto flat = [&](Writer w) {
    const bool integers = std::holds_alternative<TypePrimInt>(element.type);
    e.line("$type$ m = x;", {{"type", getTypeType(t)}});
    e.line("int i;");
    if (integers) e.line("int separate = 0;");
    emitAppendText(e, "[", w);
    emitElementWalk(e, "x", "m", [&] {
      if (integers) {
        e.line("if (separate)");
        e.indent([&] { emitAppendText(e, " ", w); });
        e.line("separate = 1;");
      }
      emitAppendShown(e, element, "m->" + getFieldName(element) + "[i]", w);
    });
    emitAppendText(e, "]", w);
  };
  if (!walks(t)) {
    emitShowFunctions(e, t, [&] {
      flat(Writer::kPublic);
      e.line("return tail;");
    });
    return;
  }
  emitWalkEntries(e, t);
  if (!walks(getType(element))) {
    // a container walked for its width alone: its elements by plain calls
    emitWalkStep(e, TMethodName::TMshow, t,
                 [&] {
                   e.line("$type$ x = kv_obj;", {{"type", getTypeType(t)}});
                   e.line("struct QLstring *tail = kv_other;");
                   flat(Writer::kStep);
                   e.line("return (unsigned long)tail;");
                 },
                 {"kv_walk", "kv_frame", "kv_at"});
    return;
  }
  // The step: at `at` 0 it begins the container; then it goes on at
  // element `at` of chunk `other`.
  emitWalkStep(
      e, TMethodName::TMshow, t,
      [&] {
        e.line("$type$ x = kv_obj;", {{"type", getTypeType(t)}});
        e.line("$type$ m;", {{"type", getTypeType(t)}});
        e.line("struct QLstring *tail;");
        e.line("unsigned long kv_r;");
        e.line("int i;");
        e.line("if (__builtin_expect(kv_at == 0, 1)) {");
        e.indent([&] {
          e.line("tail = kv_other;");
          emitAppendText(e, "[", Writer::kStep);
          e.line("if (x == NULL)");
          e.indent([&] { e.line("return (unsigned long)$append$;", {{"append", appendText("]", Writer::kStep)}}); });
          e.line("m = x;");
          e.line("i = 0;");
        });
        e.line("} else {");
        e.indent([&] {
          e.line("tail = (struct QLstring *)kv_walk->result;");
          e.line("m = kv_other;");
          e.line("i = kv_at;");
        });
        e.line("}");
        e.line("do {");
        e.indent([&] {
          e.line("for (; i < m->chunk_num; i++) {");
          e.indent([&] { emitNext(e, t, getType(element), "m->" + getFieldName(element) + "[i]", "i + 1", "", "m"); });
          e.line("}");
          e.line("i = 0;");
        });
        e.line("} while ((m = m->next) != x);");
        e.line("return (unsigned long)$append$;", {{"append", appendText("]", Writer::kStep)}});
      },
      {});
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
