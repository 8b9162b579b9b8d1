// The pieces every text reader is built from: continuation records, readcont functions, the stack budget, parentheses.
#include "emitters/text/ReadProtocol.hpp"

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn::textread {

Members objectMembers(const TypeRef& t) { return {getTypeType(t) + "cont_obj;"}; }

void emitRecord(Emission& e, const Members& members, std::string_view closing, std::initializer_list<Hole> holes) {
  e.line("struct {");
  e.indent([&] {
    e.block(R"(
      const char *(*cont_f)(struct GC_context *, const char *, void *);
      void *cont_cont;
      int parenflags;
    )");
    for (const std::string& member : members) e.line(member);
  });
  e.line(closing, holes);
}

void emitRecordView(Emission& e, const Members& members, std::string_view function) {
  emitRecord(e, members, "} *cont_casted = cont0;", {});
  e.line("assert(cont_casted->cont_f == $function$);", {{"function", function}});
  emitReadStackCheck(e);
}

void emitReadcontPrototype(Emission& e, std::string_view function) {
  e.line("const char *$function$(struct GC_context *, const char *, void *);", {{"function", function}});
}

void emitReadcont(Emission& e, std::string_view function, FunctionRef<void()> body) {
  e.line("const char *$function$(struct GC_context *cx, const char *str, void *cont0)", {{"function", function}});
  e.line("{");
  e.indent(body);
  e.line("}");
}

void emitReader(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  emitReader(e, t, body, [] {});
}

void emitReader(Emission& e, const TypeRef& t, FunctionRef<void()> body, FunctionRef<void()> after) {
  const Param params[] = {{"const char *", "str"}, {getTypeType(t) + "*", "x"}, {"void *", "cont0"}};
  e.function("const char *", TMethodName::TMread, t, {}, params, [&] {
    e.line("{");
    e.indent(body);
    e.line("}");
    after();
  });
}

void emitReadCallCont(Emission& e, bool word) {
  e.line("if (cont0) {");
  e.indent([&] {
    e.line("/* call continuation */");
    if (word)
      e.block(R"(
        if (isalnum((unsigned char)*str)) {
          return str; /* failed: need at least one space between words */
        }
      )");
    e.line("return (*(const char *(**)(struct GC_context *, const char *, void *))cont0)(cx, str, cont0);");
  });
  e.line("} else {");
  e.indent([&] {
    e.line(kSkipSpaces);
    e.block(R"(
      if (*str == '\0') {
        return NULL; /* OK */
      } else {
        return str; /* failed */
      }
    )");
  });
  e.line("}");
}

void emitPopAndResume(Emission& e, bool word) {
  e.line("cont0 = cont_casted->cont_cont;");
  emitReadCallCont(e, word);
}

void emitReadIncludes(Emission& e, const TypeRef& t) {
  const std::string source = getFileName(t, ".c");
  e.filepart({source, slot::kIncludes, "include assert"}, [&] { e.line("#include <assert.h>"); });
  e.filepart({source, slot::kIncludes, "include ctype"}, [&] { e.line("#include <ctype.h>"); });
  e.filepart({source, slot::kIncludes, "include reader stack budget"}, [&] { e.line("#include \"00PrimInt.h\""); });
}

// The lines of the stack budget in 00PrimInt.h, as they stand (the comment's
// leading blanks and the macros' alignment are part of them).
constexpr std::string_view kStackBudgetDeclarations[] = {
    "/*",
    " * The readers (<Type>_read) read nested values and list elements through",
    " * nested C calls. READER_STACK_BUDGET bounds the bytes of C stack that",
    " * one read may take, counted from the frame of the outermost reader call",
    " * of the thread: where a read would take more, it fails at the position",
    " * reached there. The default leaves room within an 8 MB stack, also under",
    " * AddressSanitizer; a program that reads on a smaller stack (a thread)",
    " * builds the library with a smaller budget (-DREADER_STACK_BUDGET=bytes).",
    " */",
    "#ifndef READER_STACK_BUDGET",
    "#define READER_STACK_BUDGET (4ul * 1024 * 1024)",
    "#endif",
    "#if defined(__GNUC__)",
    "#define READER_STACK_HERE() ((const char *)__builtin_frame_address(0))",
    "#else",
    "#define READER_STACK_HERE() ((const char *)&cx)",
    "#endif",
    "#define READER_STACK_DEPTH() \\",
    "\t(reader_stack_base > READER_STACK_HERE() ? (unsigned long)(reader_stack_base - READER_STACK_HERE()) \\",
    "\t                                         : (unsigned long)(READER_STACK_HERE() - reader_stack_base))",
    "/* true once the read has used up its budget; the first time notes `pos` */",
    "#define READER_STACK_USED_UP(pos) \\",
    "\t(reader_stack_failure != NULL || \\",
    "\t (READER_STACK_DEPTH() > READER_STACK_BUDGET && (reader_stack_failure = (pos)) != NULL))",
    "/* the frame of the outermost reader call of this thread, NULL outside reads */",
    "extern __thread const char *reader_stack_base;",
    "/* where the current read ran out of stack, NULL while it has not */",
    "extern __thread const char *reader_stack_failure;",
};

void emitReadStackBudget(Emission& e) {
  e.filepart({"00PrimInt.h", slot::kDeclarations, "reader stack budget"}, [&] {
    for (const std::string_view line : kStackBudgetDeclarations) e.line(line);
  });
  e.filepart({"00PrimInt.c", slot::kReaderGlobals, "reader stack base"}, [&] {
    e.block(R"(
      __thread const char *reader_stack_base;
      __thread const char *reader_stack_failure;
    )");
  });
}

void emitReadStackCheck(Emission& e) {
  e.block(R"(
    if (READER_STACK_USED_UP(str)) {
      return str; /* failed: stack budget used up */
    }
  )");
}

void emitReadStackGuard(Emission& e, const TypeRef& t) {
  e.block(R"(
    if (reader_stack_base == NULL) {
      const char *result;
      reader_stack_base = READER_STACK_HERE();
      reader_stack_failure = NULL;
      result = $read$;
      if (reader_stack_failure != NULL) {
        result = reader_stack_failure; /* failed: stack budget used up */
      }
      reader_stack_base = NULL;
      return result;
    }
  )",
          {{"read", e.call(TMethodName::TMread, t, {"str", "x", "cont0"})}});
  emitReadStackCheck(e);
}

void emitReadParenthesis(Emission& e, const TypeRef& t) {
  e.line("if (*str == '(') {");
  e.indent([&] {
    emitRecord(e, objectMembers(t), "} cont_closeparen = {$read_parenthesis$, cont0, 0, *x},*cont1 = &cont_closeparen;",
               {{"read_parenthesis", e.name(TMethodName::TMread, t, {"parenthesis"})}});
    e.line("return $read$;", {{"read", e.call(TMethodName::TMread, t, {"str + 1", "x", "cont1"})}});
  });
  e.line("}");
  emitClosingReadcont(e, t, "parenthesis", ')');
}

void emitClosingReadcont(Emission& e, const TypeRef& t, const std::string& kind, char closing) {
  const std::string source = getFileName(t, ".c");
  const std::string typeName = getTypeName(t);
  const std::string function = e.name(TMethodName::TMread, t, {kind});
  e.filepart({source, slot::kReadcontPrototypes, "prototype for readcont " + kind + " " + typeName},
             [&] { emitReadcontPrototype(e, function); });
  e.filepart({source, slot::kReadcontDefinitions, "readcont " + kind + " " + typeName}, [&] {
    emitReadcont(e, function, [&] {
      emitRecordView(e, objectMembers(t), function);
      e.line("cont0 = cont_casted->cont_cont;");
      e.line(kSkipSpaces);
      e.block(R"(
        if (*str != '$closing$') {
          return str; /* failed */
        }
        str++;
      )",
              {{"closing", std::string_view(&closing, 1)}});
      emitReadCallCont(e, false);
    });
  });
}

}  // namespace kelvarn::textread
