// The text reader of a list: its elements one after another, in brackets or
// without them where the list does not end an element of another list.
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textread {

namespace {

// The state of a list's step after kStart: after an element read by its step.
enum State : unsigned { kElement = kStart + 1 };

// <T>_read_restore(cx, base, last, count): puts the list back as it was
// when `last` was its last chunk, holding `count` elements.
void emitRestore(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".c"), slot::kReadListRestore, "read restore"}, [&] {
    e.line("static void $restore$(struct GC_context *cx, void *base, void *last, int count)",
           {{"restore", e.name(TMethodName::TMread, t, {"restore"})}});
    e.block(R"(
      {
      	$T$b = base;
      	$T$l = last;
      	l->chunk_num = count;
      	if (l->next != b) {
      		l->next = b;
      		GC_add_card(cx, l, b);
      		b->prev = l;
      		GC_add_card(cx, b, l);
      	}
      }
    )",
            {{"T", getTypeType(t)}});
  });
}

// Appends `value` behind the last element: into the last chunk directly
// while it has room (the common case, without a call), else through the
// append method, which opens a new chunk. A choice point made after the
// list was begun first keeps where the list ends.
void emitAppend(Emission& e, const TypeRef& t, const FieldSpec& element, std::string_view value) {
  e.block(R"(
    last = obj->prev;
    TEXTREAD_KEEP_LIST(r, f, $restore$, obj, last, last->chunk_num);
    if (last->chunk_num < $list_file$_CONTAINER_CHUNK_SIZE) {
    	last->$elements$[last->chunk_num++] = $value$;
  )",
          {{"restore", e.name(TMethodName::TMread, t, {"restore"})},
           {"list_file", getFileName(t, "")},
           {"elements", getFieldName(element)},
           {"value", value}});
  e.indent([&] { emitElementBarrier(e, element, "last", value); });
  e.line("} else {");
  e.indent([&] { e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"obj", value})}}); });
  e.line("}");
}

// The characters where an integer or a string may begin.
std::string_view scalarBegins(const TypeRef& elem) {
  if (std::holds_alternative<TypePrimInt>(elem))
    return "(*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '('";
  return "*p == '\"' || *p == '('";
}

// Integers and strings are read in place, one after another.
void emitScalarElements(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  e.line("for (;;) {");
  e.indent([&] {
    e.line(kSkipSpaces);
    e.line("if (!($begins$)) {", {{"begins", scalarBegins(elem)}});
    e.indent([&] { e.line("break;"); });
    e.line("}");
    emitScalarRead(e, elem, "&v");
    emitAppend(e, t, element, "v");
  });
  e.line("}");
}

// Tagged values and lists are read by their steps: after each the step
// goes on at kElement. Where no element begins, or one was read from no text
// (which would repeat without end), the list ends.
void emitNestedElements(Emission& e, const TypeRef& t, const FieldSpec& element) {
  e.line("next:");
  e.line(kSkipSpaces);
  // The closing bracket, where no element may begin with it, ends the list
  // without a call of the element's step.
  if (!textform::FirstSets{}.ofType(getType(element)).chars.test(']'))
    e.block(R"(
      if (*p == ']' && (f->flags & TEXTREAD_BRACKETED) != 0) {
      	goto end;
      }
    )");
  emitNestedRead(e, t, getType(element), kElement, "TEXTREAD_TAIL | TEXTREAD_ELEMENT");
  e.block(R"(
    element:
    obj = f->obj;
    p = r->pos;
    if (p == r->from) {
    	goto end; /* no element here */
    }
  )");
  emitAppend(e, t, element, "r->value");
  e.block(R"(
    if (r->height > f->height) {
    	f = textread_writable(r);
    	f->height = r->height;
    }
    goto next;
  )");
}

void emitListBody(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const bool scalar = isPrimitiveType(getType(element));
  if (!scalar) {
    e.block(R"(
      if (r->state == $element$) {
      	goto element;
      }
    )",
            {{"element", std::to_string(kElement)}});
  }
  e.line(kSkipSpaces);
  e.block(R"(
    if (*p == '[') {
    	f->flags |= TEXTREAD_BRACKETED;
    	p++;
    } else if ((f->flags & TEXTREAD_TAIL) != 0) {
    	/* a list that ends an element of a list stands in brackets */
    	if ((f->flags & TEXTREAD_ELEMENT) != 0) {
    		r->value = NULL;
    		r->height = 0;
    		r->pos = f->from;
    		textread_return(r);
    		return;
    	}
    	textread_fail(r, p);
    	return;
    } else if (textread_left_recursion(r, $step$, p)) {
    	textread_fail(r, p); /* failed: left recursion */
    	return;
    }
  )",
          {{"step", stepName(e, t)}});
  emitDepthCheck(e);
  e.block(R"(
    f->start = p;
    obj = $new$;
    f->obj = obj;
  )",
          {{"new", e.call(TMethodName::TMnew, t, {})}});
  if (scalar) {
    emitScalarElements(e, t, element);
  } else {
    emitNestedElements(e, t, element);
    e.line("end:");
  }
  e.block(R"(
    if ((f->flags & TEXTREAD_BRACKETED) != 0) {
    	TEXTREAD_SKIP(p);
    	if (*p != ']') {
    		textread_fail(r, p);
    		return;
    	}
    	p++;
    } else if (TEXTREAD_IS_WORD(*p)) {
    	textread_fail(r, p); /* failed: need at least one space between words */
    	return;
    }
    r->value = obj;
    r->height = f->height + 1;
    r->pos = p;
    textread_return(r);
  )");
}

}  // namespace

// Reads the elements one by one and appends each to the list at once. When
// the text after an element fails and the machine goes back into an element
// read before, the undo records it keeps put the list back as it was there.
void emitReadList(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  emitReadIncludes(e, t);
  emitRestore(e, t);
  std::string locals = getTypeType(t) + "obj, " + (getTypeType(t).back() == '*' ? "*" : "") + "last;";
  if (isPrimitiveType(elem)) locals += "\n" + getTypeType(elem) + "v;";
  emitStep(e, t, locals, [&] { emitListBody(e, t, element); });
  emitMachineReader(e, t);
}

}  // namespace kelvarn::textread
