// The pieces every text reader is built from: includes, the machine, steps, nested reads.
#include "emitters/text/ReadProtocol.hpp"

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

// The machines' fixed texts, embedded from emitters/runtime/TextRead.[ch]
// (the automaton's reader, and what both share) and TextBacktrack.[ch].
extern const std::string_view kelvarn_text_TextRead_c;
extern const std::string_view kelvarn_text_TextRead_h;
extern const std::string_view kelvarn_text_TextBacktrack_c;
extern const std::string_view kelvarn_text_TextBacktrack_h;

namespace kelvarn::textread {

// Each header is its own part of the type's source file, keyed by its name, followed by the
// library's own header.
void emitReadIncludes(Emission& e, const TypeRef& t) {
  const std::string source = getFileName(t, ".c");
  for (const char* header : {"ctype.h", "string.h"})
    e.filepart({source, slot::kIncludes, std::string("include ") + header}, [&] {
      e.line("#include <$header$>", {{"header", header}});
    });
  emitLibraryHeader(e, source);
}

// Puts the shared machine in three places: its declarations in the library header, its functions
// in 00PrimInt.c (with stdlib.h, which that text needs), and the work counter's prototype in
// 00PrimInt.h, where programs see it.
void emitReadMachine(Emission& e) {
  e.filepart({std::string(kLibraryHeader), slot::kDeclarations, "text reader"},
             [&] { emitFixedText(e, kelvarn_text_TextRead_h); });
  e.filepart({"00PrimInt.c", slot::kIncludes, "include stdlib.h"}, [&] { e.line("#include <stdlib.h>"); });
  e.filepart({"00PrimInt.c", slot::kReadMachine, "text reader"}, [&] { emitFixedText(e, kelvarn_text_TextRead_c); });
  // The count of a read's work is for programs too, beside the readers.
  e.filepart({"00PrimInt.h", slot::kDeclarations, "text reader work"}, [&] {
    e.line("/* The tokens and reductions of the latest read made with `cx`. */");
    e.line("unsigned long long textread_work(struct GC_context *cx);");
  });
}

// Only a library with a type read by going back holds that machine. Its
// parts follow the shared machine's in both files (their keys sort after).
void emitBacktrackMachine(Emission& e) {
  // The shared machine comes first, so any caller of emitBacktrackMachine gets both machines from
  // one call.
  emitReadMachine(e);
  e.filepart({std::string(kLibraryHeader), slot::kDeclarations, "text reader backtracking"},
             [&] { emitFixedText(e, kelvarn_text_TextBacktrack_h); });
  e.filepart({"00PrimInt.c", slot::kReadMachine, "text reader backtracking"},
             [&] { emitFixedText(e, kelvarn_text_TextBacktrack_c); });
}

// The one name used for a step's definition, its prototypes and every textread_call or
// textread_choose that names it.
std::string stepName(const Emission& e, const TypeRef& t) { return e.name(TMethodName::TMread, t, {"step"}); }

void emitStepPrototype(Emission& e, const TypeRef& user, const TypeRef& callee) {
  const std::string step = stepName(e, callee);
  // The key names the callee, so the user's file declares each callee's step under its own key
  // before a step in that file calls it.
  e.filepart({getFileName(user, ".c"), slot::kReadStepPrototypes, "prototype for read step " + getTypeName(callee)},
             [&] {
               e.line("void $step$(struct textread *r);", {{"step", step}});
             });
}

void emitStep(Emission& e, const TypeRef& t, std::string_view locals, FunctionRef<void()> body) {
  // A step is always written with its own prototype, because a step names itself as the one to go
  // on in (textread_call, textread_choose), and with the backtracking machine it relies on.
  emitBacktrackMachine(e);
  emitStepPrototype(e, t, t);
  e.filepart({getFileName(t, ".c"), slot::kReadStep, "read step"}, [&] {
    e.line("void $step$(struct textread *r)", {{"step", stepName(e, t)}});
    e.line("{");
    e.indent([&] {
      // Every step body is written against these three names: the context, the current frame and
      // the read position.
      e.block(R"(
        struct GC_context *cx = r->cx;
        struct textread_frame *f = TEXTREAD_FRAME(r);
        const char *p = r->pos;
      )");
      e.block(locals);
      body();
    });
    e.line("}");
  });
}

void emitMachineReader(Emission& e, const TypeRef& t) {
  const Param params[] = {{"const char *", "str"}, {getTypeType(t) + "*", "x"}, {"void *", "cont0"}};
  // textread_run returns NULL on success, or the position where the read failed. On failure the
  // target is set to NULL, so a caller never keeps a partial value. cont0 is accepted but unused.
  e.function("const char *", TMethodName::TMread, t, {}, params, [&] {
    e.block(R"(
      {
      	struct textread r;
      	const char *failed;
      	GC_REQUIRE(cx != NULL, "$read$", "NULL context");
      	GC_REQUIRE(str != NULL, "$read$", "NULL text");
      	GC_REQUIRE(x != NULL, "$read$", "NULL target");
      	failed = textread_run(&r, cx, str, $step$);
      	(void)cont0;
      	*x = failed == NULL ? r.value : NULL;
      	return failed;
      }
    )",
            {{"step", stepName(e, t)}, {"read", e.name(TMethodName::TMread, t)}});
  });
}

void emitPublicReader(Emission& e, const TypeRef& t, std::string_view locals, std::string_view body,
                      std::initializer_list<Hole> holes) {
  const Param params[] = {{"const char *", "str"}, {getTypeType(t) + "*", "x"}, {"void *", "cont0"}};
  e.function("const char *", TMethodName::TMread, t, {}, params, [&] {
    e.line("{");
    e.indent([&] {
      // The locals go first so that the checks and the body follow the declarations. The holes
      // fill only the body; the checks get the reader's name.
      e.block(locals);
      e.block(R"(
        GC_REQUIRE(cx != NULL, "$read$", "NULL context");
        GC_REQUIRE(str != NULL, "$read$", "NULL text");
        GC_REQUIRE(x != NULL, "$read$", "NULL target");
        (void)cont0;
      )",
              {{"read", e.name(TMethodName::TMread, t)}});
      e.block(body, holes);
    });
    e.line("}");
  });
}

void emitScalarRead(Emission& e, const TypeRef& scalar, std::string_view target) {
  // The in-place reader takes the position, the target and the run's furthest point, and returns
  // NULL on failure.
  const std::string read = e.call(TMethodName::TMread, scalar, {"at"}, {"p", target, "&r->furthest"});
  if (!std::holds_alternative<TypePrimString>(scalar)) {
    e.block(R"(
      p = $read$;
      if (p == NULL) {
      	textread_backtrack(r);
      	return;
      }
    )",
            {{"read", read}});
    return;
  }
  // A string is made anew each time a way reads it: its bytes count as
  // work, so that the ways the read abandons allocate in proportion to
  // the text.
  e.block(R"(
    {
    	const char *at = p;
    	p = $read$;
    	if (p == NULL) {
    		textread_backtrack(r);
    		return;
    	}
    	textread_spend(r, (unsigned long)(p - at));
    }
  )",
          {{"read", read}});
}

void emitNestedRead(Emission& e, const TypeRef& t, const TypeRef& callee, unsigned state, std::string_view flags) {
  // The callee's prototype goes into t's file before the call. Returning right after textread_call
  // keeps the C stack at one step, and the switch on r->state later resumes this step at `state`.
  emitStepPrototype(e, t, callee);
  e.line(
      "textread_call(r, p, $callee$, $step$, $state$, $flags$, 1);",
      {{"callee", stepName(e, callee)}, {"step", stepName(e, t)}, {"state", std::to_string(state)}, {"flags", flags}});
  e.line("return;");
}

void emitFail(Emission& e, std::string_view why) {
  e.line("textread_fail(r, p);$why$",
         {{"why", why.empty() ? std::string() : " /* failed: " + std::string(why) + " */"}});
  e.line("return;");
}

void emitTooDeep(Emission& e) {
  e.line("textread_too_deep(r, p);");
  e.line("return;");
}

void emitDepthCheck(Emission& e) {
  // The frame's depth is compared before a value is begun, so a text never nests deeper than the
  // TLV decoders accept.
  e.line("if (f->depth >= TLV_DECODE_MAX_DEPTH) {");
  e.indent([&] { emitTooDeep(e); });
  e.line("}");
}

}  // namespace kelvarn::textread
