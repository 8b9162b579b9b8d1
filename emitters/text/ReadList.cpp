// The text reader of a list: its elements one after another, optionally in brackets.
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"
#include "emitters/text/ReadsOneWay.hpp"

namespace kelvarn::textread {

namespace {

constexpr std::string_view kHolder = "cont_casted->cont_item_holder";

// The members of the item record: the list being filled, the element read
// last, whether an element has been read into the holder since the last
// append (so that 0 and NULL elements are appended like any other), and
// where that element began.
Members itemMembers(const TypeRef& list, const TypeRef& elem) {
  return {getTypeType(list) + "cont_obj;", getTypeType(elem) + "cont_item_holder;", "int cont_item_filled;",
          "const char *cont_item_start;"};
}

// The members of the record with which the list loop reads one element:
// where the element ended.
Members elementMembers() { return {"const char *cont_end;"}; }

// The item function's part: its head, the record view and `body`, in one
// inner block.
void emitItemFunction(Emission& e, const TypeRef& t, const TypeRef& elem, FunctionRef<void()> body) {
  const std::string myself = e.name(TMethodName::TMread, t, {"myself"});
  e.filepart({getFileName(t, ".c"), slot::kWeakDeclarations, "readcont _myself"}, [&] {
    emitReadcont(e, myself, [&] {
      e.line("{");
      e.indent([&] {
        e.line("const char *endptr;");
        emitRecordView(e, itemMembers(t, elem), myself);
        body();
      });
      e.line("}");
    });
  });
}

// Appends the element in the item record's holder to the list.
void emitAppendHolder(Emission& e, const TypeRef& t) {
  e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"cont_casted->cont_obj", kHolder})}});
}

// Appends the element in the item record's holder in the list loop: into
// the last chunk directly while it has room (the common case, without a
// call), else through the append method, which opens a new chunk.
void emitAppendHolderInLoop(Emission& e, const TypeRef& t, const FieldSpec& element) {
  e.line("last = cont_casted->cont_obj->prev;");
  e.line("if (last->chunk_num < $list_file$_CONTAINER_CHUNK_SIZE) {", {{"list_file", getFileName(t, "")}});
  e.indent([&] {
    e.line("last->$elements$[last->chunk_num++] = $holder$;",
           {{"elements", getFieldName(element)}, {"holder", kHolder}});
    emitElementBarrier(e, element, "last", kHolder);
  });
  e.line("} else {");
  e.indent([&] { emitAppendHolder(e, t); });
  e.line("}");
}

// The loop of the item function: each element read with a record whose
// function notes where it ended, then appended.
void emitElementLoop(Emission& e, const TypeRef& t, const FieldSpec& field, const std::string& readElementEnd) {
  e.line("for (;;) {");
  e.indent([&] {
    emitRecord(e, elementMembers(), "} cont_element = {$read_element_end$, NULL, 2, NULL};",
               {{"read_element_end", readElementEnd}});
    e.line("$list_type$last;", {{"list_type", getTypeType(t)}});
    e.line(kSkipSpaces);
    e.block(R"(
      endptr = $read_element$;
      if (endptr == str) {
        break; /* there are no more items */
      }
      if (endptr != NULL) {
        return endptr; /* failed */
      }
      if (cont_element.cont_end == str) {
        break; /* an element read from no text would repeat without end: it ends the list */
      }
    )",
            {{"read_element", e.call(TMethodName::TMread, getType(field), {},
                                     {"str", "&cont_casted->cont_item_holder", "&cont_element"})}});
    emitAppendHolderInLoop(e, t, field);
    e.line("str = cont_element.cont_end;");
  });
  e.line("}");
  e.line("/* pop continuation */");
  emitPopAndResume(e, true);
}

// The item function of a list whose elements read in one way at most: a
// loop that reads each element with a record whose function notes where
// the element ended and returns NULL at once, so the element's reader
// returns instead of reading the rest of the text inside its call; then the
// element is appended and the next one read. Since the element could not
// have been read otherwise, nothing is lost by not backtracking into it, and
// a list of any length takes the stack of one element. The list ends where
// no element begins (the reader returns the position it was called at) or
// where an element was read from no text; then the continuation is resumed.
// The record's parenflags is 2 as in the item record: a list that ends an
// element must stand in brackets.
void emitListLoop(Emission& e, const TypeRef& t, const FieldSpec& field) {
  const std::string source = getFileName(t, ".c");
  const std::string readElementEnd = e.name(TMethodName::TMread, t, {"element"});
  e.filepart({source, slot::kReadcontPrototypes, "prototype for readcont element"},
             [&] { emitReadcontPrototype(e, readElementEnd); });
  e.filepart({source, slot::kWeakDeclarations, "readcont element"}, [&] {
    emitReadcont(e, readElementEnd, [&] {
      emitRecordView(e, elementMembers(), readElementEnd);
      e.block(R"(
        cont_casted->cont_end = str;
        return NULL; /* the element is complete: the list reads on */
      )");
    });
  });
  emitItemFunction(e, t, getType(field), [&] { emitElementLoop(e, t, field, readElementEnd); });
}

// The item function's step after an element was read into the holder: a
// list ends at an element read from no text; otherwise the element is
// appended, and taken out again when what follows fails.
void emitAppendRead(Emission& e, const TypeRef& t) {
  e.line("$list_type$last;", {{"list_type", getTypeType(t)}});
  e.line("if (str == cont_casted->cont_item_start) {");
  e.indent([&] {
    e.line("/* an element read from no text would repeat without end: it ends the list */");
    emitPopAndResume(e, true);
  });
  e.line("}");
  emitAppendHolder(e, t);
  // The last chunk is the base's `prev`; a chunk other than the base that
  // becomes empty leaves the ring.
  e.block(R"(
    cont_casted->cont_item_filled = 0;
    /* read on; when that fails, take the element out again */
    endptr = $read_myself$;
    if (endptr != NULL) {
      last = cont_casted->cont_obj->prev;
      last->chunk_num--;
      if (last->chunk_num == 0 && last != cont_casted->cont_obj) {
        last->prev->next = cont_casted->cont_obj;
        GC_add_card(cx, last->prev, cont_casted->cont_obj);
        cont_casted->cont_obj->prev = last->prev;
        GC_add_card(cx, cont_casted->cont_obj, last->prev);
      }
    }
    return endptr;
  )",
          {{"read_myself", e.call(TMethodName::TMread, t, {"myself"}, {"str", "cont0"})}});
}

// The item function: appends the element that the previous element's
// reader completed (none on the first call), then reads the next element
// with the item record as its continuation, or ends the list.
void emitItemSteps(Emission& e, const TypeRef& t, const TypeRef& elem) {
  e.line("if (cont_casted->cont_item_filled) {");
  e.indent([&] { emitAppendRead(e, t); });
  e.line("}");
  e.line(kSkipSpaces);
  e.block(
      R"(
    cont_casted->cont_item_filled = 1;
    cont_casted->cont_item_start = str;
    /* use current continuation (don't push new cont to avoid backtrack) */
    endptr = $read_element$;
  )",
      {{"read_element", e.call(TMethodName::TMread, elem, {}, {"str", "&cont_casted->cont_item_holder", "cont0"})}});
  e.line("if (endptr == str) {");
  e.indent([&] {
    e.line("/* there are no more item: pop continuation */");
    emitPopAndResume(e, true);
  });
  e.block(R"(
    } else {
      return endptr;
    }
  )");
}

// The continuation functions of the list: the prototype of the item
// function, and the item function as a loop or step by step.
void emitListItemFunction(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  e.filepart({getFileName(t, ".c"), slot::kReadcontPrototypes, "prototype for readcont _myself"}, [&] {
    e.line("const char *$read_myself$(struct GC_context *cx, const char *str, void *cont0);",
           {{"read_myself", e.name(TMethodName::TMread, t, {"myself"})}});
  });
  if (readsOneWay(elem))
    emitListLoop(e, t, element);
  else
    emitItemFunction(e, t, elem, [&] { emitItemSteps(e, t, elem); });
}

// The reader's body: the list in brackets, or without them where it does
// not end a list element.
void emitListReaderBody(Emission& e, const TypeRef& t, const TypeRef& elem) {
  const std::string myself = e.name(TMethodName::TMread, t, {"myself"});
  // The holder's initial value: no element yet.
  const std::string_view noElement = std::holds_alternative<TypePrimInt>(elem) ? "0" : "NULL";
  e.block(R"(
    struct cont_cont_chain {
      const char *(*cont_f)(struct GC_context *, const char *, void *);
      struct cont_cont_chain *cont_cont;
      int parenflags;
    } *cont_cont_chain = (struct cont_cont_chain *)cont0;
  )");
  emitReadStackGuard(e, t);
  e.line("*x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {})}});
  e.line(kSkipSpaces);
  e.line("if (*str == '[') {");
  e.indent([&] {
    emitRecord(e, {getTypeType(t) + "*cont_obj_ptr;"},
               "} cont_closebracket = {$read_bracket$, cont0, 0, x},*cont1 = &cont_closebracket;",
               {{"read_bracket", e.name(TMethodName::TMread, t, {"bracket"})}});
    emitRecord(e, itemMembers(t, elem),
               "} cont_myself = {$read_myself$, cont1, 2, *x, $no_element$, 0, NULL},*cont2 = &cont_myself;",
               {{"read_myself", myself}, {"no_element", noElement}});
    e.line("return $read$;", {{"read", e.call(TMethodName::TMread, t, {"myself"}, {"str + 1", "cont2"})}});
  });
  e.line("}");
  e.block(R"(
    if (cont_cont_chain != NULL && cont_cont_chain->parenflags != 0) {
      /* force brackets [...] around the list. */
      return str; /* failed */
    } else {
  )");
  e.indent([&] {
    emitRecord(e, itemMembers(t, elem), "} cont_myself = {$read_myself$, cont0, 2, *x, $no_element$, 0, NULL};",
               {{"read_myself", myself}, {"no_element", noElement}});
    e.line("return $read$;", {{"read", e.call(TMethodName::TMread, t, {"myself"}, {"str", "&cont_myself"})}});
  });
  e.line("}");
}

}  // namespace

// Reads the elements one by one: each element's reader gets the item record
// as its continuation, so the item function runs again after every element,
// appends it and reads on. The list ends where no element begins.
//
// An element reader may complete more than one value at the same place (a
// tagged reader that tries its alternatives in turn), and each completion
// appends. So an append is taken back when what follows it fails: a text
// that reads successfully yields exactly the elements of the path that
// succeeded.
void emitReadList(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitReadIncludes(e, t);
  emitListItemFunction(e, t, element);
  emitReader(
      e, t, [&] { emitListReaderBody(e, t, getType(element)); }, [&] { emitClosingReadcont(e, t, "bracket", ']'); });
}

}  // namespace kelvarn::textread
