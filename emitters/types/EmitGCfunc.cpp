// The collector's view of the generated types: a copy and a mark callback per
// tag, which hand every pointer an object holds to the engine, and the tables
// in GCfunc.c that map each tag number to its callbacks, with GCfunc.h and
// its GC_CONTEXT_NEW() macro.
//
// The table entries are parts keyed by "GCcopyfuncs[" or "GCmarkfuncs[" and
// the tag C name, so they sort exactly as the enumerators of 00EnumTags.h and
// entry n is the callback of tag n.
#include "emitters/types/EmitGCfunc.hpp"

#include <string>

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/types/RunStamp.hpp"

namespace kelvarn {

namespace {

constexpr const char* kTablesFile = "GCfunc.c";

// The symbol of the run, defined beside the tables; every type file refers
// to it.
std::string runSymbol(const Emission& e) { return "kelvarn_run_" + e.env().runStamp; }

// A program holds one generated library. Every object of a library defines
// a function of the rule's name first (emitLinkRule), so a linker that meets
// the objects of two runs names the rule in its first complaint; each type
// file refers to the symbol of its run, which only this file defines, so a
// linker that takes a type file from an archive takes the tables of its run.
// Where the libraries of two runs still meet in one program (a shared object
// with another run's archive or shared object), the tables of each register
// their run with the engine as the library is loaded, and the first context
// the program makes stops with a message naming both runs.
void emitTablesHead(Emission& e) {
  emitLinkRule(e, "GCfunc");
  e.filepart({kTablesFile, slot::kDeclarations, "GCfunc"}, [&] {
    e.block(R"(
      #include <stdio.h>
      #include "GCapi.h"
      const char $run$[] = "$stamp$";
      void GC_register_run(const char *run, void (*report)(const char *first, const char *other));
      #if defined __GNUC__
      static void kelvarn_two_runs(const char *first, const char *other)
      {
        fprintf(stderr, "GC_context_new: the program holds the libraries of two kelvarn runs, %s and %s;"
          " put all its definition files into one run\n", first, other);
      }
      static void kelvarn_register_run(void) __attribute__((constructor));
      static void kelvarn_register_run(void) { GC_register_run($run$, kelvarn_two_runs); }
      #endif
      void GCcopyQLstring(struct GC_context *cx, void *p);
      void GCmarkQLstring(struct GC_context *cx, void *p);
    )",
            {{"run", runSymbol(e)}, {"stamp", e.env().runStamp}});
  });
}

// The reference of a type's file to the symbol of its run: a linker that
// takes the file takes the tables of the same run.
void emitRunReference(Emission& e, const TypeRef& t) {
  const std::string type = getTypeName(t);
  emitLinkRule(e, getFileName(t, ""));
  e.filepart({getFileName(t, ".c"), slot::kDeclarations, "kelvarn_run_of_" + type}, [&] {
    e.block(R"(
      extern const char $run$[];
      const char *const kelvarn_run_of_$type$ = $run$;
    )",
            {{"run", runSymbol(e)}, {"type", type}});
  });
}

// The fixed frame of both tables; the entries of the user tags go between.
void emitTablesFrame(Emission& e) {
  e.filepart({kTablesFile, slot::kCopyTableHead, "GCcopyfuncs[]"}, [&] {
    e.block(R"(
      GCcopyfunc_t GCcopyfuncs[] = {
        0,
        GCcopyQLstring,
    )");
  });
  e.filepart({kTablesFile, slot::kCopyTableEnd, "GCcopyfuncs[]"}, [&] { e.line("};"); });
  e.filepart({kTablesFile, slot::kMarkTableHead, "GCmarkfuncs[]"}, [&] {
    e.block(R"(
      GCmarkfunc_t GCmarkfuncs[] = {
        0,
        GCmarkQLstring,
    )");
  });
  e.filepart({kTablesFile, slot::kMarkTableEnd, "GCmarkfuncs[]"}, [&] {
    e.block(R"(
      };
      int GC_max_tagno = sizeof(GCcopyfuncs) / sizeof(GCcopyfuncs[0]) - 1;
    )");
  });
}

void emitTablesHeader(Emission& e) {
  e.filepart({"GCfunc.h", slot::kDeclarations, "GCfunc"}, [&] {
    e.block(R"(
      #ifndef GCFUNC_H_INCLUDED
      #define GCFUNC_H_INCLUDED
      #include "GCapi.h"
      extern GCcopyfunc_t GCcopyfuncs[];
      extern GCmarkfunc_t GCmarkfuncs[];
      extern int GC_max_tagno;
      #define GC_CONTEXT_NEW() \
        GC_context_new(GC_max_tagno, GCcopyfuncs, GCmarkfuncs)
      #endif /* !GCFUNC_H_INCLUDED */
    )");
  });
}

// The prototypes and the two table entries of one tag.
void emitRegisterTag(Emission& e, const TagSpec& tag) {
  const std::string& name = getTagName(tag);
  e.filepart({kTablesFile, slot::kTableDeclarations, "GCfunc" + name}, [&] {
    e.block(R"(
      void GCcopy$tag$(struct GC_context *cx, void *p);
      void GCmark$tag$(struct GC_context *cx, void *p);
    )",
            {{"tag", name}});
  });
  emitTablesFrame(e);
  e.filepart({kTablesFile, slot::kCopyTableEntry, "GCcopyfuncs[" + name}, [&] {
    e.indent([&] { e.line("GCcopy$tag$,", {{"tag", name}}); });
  });
  e.filepart({kTablesFile, slot::kMarkTableEntry, "GCmarkfuncs[" + name}, [&] {
    e.indent([&] { e.line("GCmark$tag$,", {{"tag", name}}); });
  });
}

// `cardobj`, the callback's object as its tag's structure, declared at the
// head of a callback's body.
void emitCardobj(Emission& e, const FilePartKey& key, std::string_view tag) {
  e.filepart(key, [&] { e.indent([&] { e.line("struct $tag$ *cardobj = (struct $tag$ *)p;", {{"tag", tag}}); }); });
}

// The callbacks of one alternative, in the five parts of the type's source
// of slot::tagCallback: the copy callback's head, its `cardobj` declaration,
// its body and the mark callback's head, its `cardobj` declaration, its
// body. Every pointer field writes the same
// declaration part, so one copy stands before the first statement of each
// body, and none where no field holds a pointer.
void emitTagCallbacks(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  const std::string source = getFileName(t, ".c");
  const std::string& name = getTagName(tag);
  const std::string subKey = "GCfunc" + name;
  const auto part = [index = getFieldIx(tag)](slot::TagCallbackPart p) { return slot::tagCallback(index, p); };

  // One statement per field of the string type or of a user type, each
  // `statement` with the field's name in the hole "field".
  auto pointerFields = [&](std::int64_t cardobjPriority, std::string_view statement) {
    auto visit = [&](const FieldSpec& f) {
      emitCardobj(e, {source, cardobjPriority, subKey}, name);
      e.line(statement, {{"field", getFieldName(f)}});
    };
    for (const auto& f : fields) emitField(e, f, emitNone, visit, visit);
  };

  e.filepart({source, part(slot::kCopyHead), subKey}, [&] {
    e.block(R"(
      void GCcopy$tag$(struct GC_context *cx, void *p);
      void GCcopy$tag$(struct GC_context *cx, void *p)
      {
    )",
            {{"tag", name}});
  });
  e.filepart({source, part(slot::kCopyBodyMarkHead), subKey}, [&] {
    e.indent([&] {
      e.line("(void)cx, (void)p;");
      pointerFields(part(slot::kCopyCardobj), "GC_copy(cx, (void **)&cardobj->$field$);");
    });
    e.block(R"(
      }
      void GCmark$tag$(struct GC_context *cx, void *p);
      void GCmark$tag$(struct GC_context *cx, void *p)
      {
    )",
            {{"tag", name}});
  });
  e.filepart({source, part(slot::kMarkBody), subKey}, [&] {
    e.indent([&] {
      e.line("(void)cx, (void)p;");
      pointerFields(part(slot::kMarkCardobj), "GC_mark(cx, (void *)cardobj->$field$);");
    });
    e.line("}");
  });
}

// Both callbacks of a container's chunk: its ring links and, unless the
// elements are integers, every used slot of the chunk; the other chunks of
// the ring are reached through the links.
void emitContainerCallbacks(Emission& e, const TypeRef& t, const TagSpec& tag, const FieldSpec& element) {
  bool pointerElements = false;
  auto holdsPointers = [&](const FieldSpec&) { pointerElements = true; };
  emitField(e, element, emitNone, holdsPointers, holdsPointers);
  const std::string& name = getTagName(tag);
  // `kind` is "copy" or "mark"; `ref` what the engine's call takes of a
  // pointer member: "(void **)&" (copy: where the pointer is) or "(void *)".
  auto callback = [&](std::string_view kind, std::string_view ref) {
    const std::string type = getTypeType(t);
    const std::string& field = getFieldName(element);
    const std::initializer_list<Hole> holes = {
        {"kind", kind}, {"tag", name}, {"type", type}, {"ref", ref}, {"field", field}};
    e.block(R"(
      void GC$kind$$tag$(struct GC_context *cx, void *p);
      void GC$kind$$tag$(struct GC_context *cx, void *p)
      {
        $type$cardobj = ($type$)p;
    )",
            holes);
    e.indent([&] {
      // The slot counter is only declared where the loop uses it, so that a
      // container of integers compiles without an unused-variable warning.
      if (pointerElements) e.line("int i;");
      e.block(R"(
        (void)cx, (void)p;
        GC_$kind$(cx, $ref$cardobj->next);
        GC_$kind$(cx, $ref$cardobj->prev);
      )",
              holes);
      if (pointerElements)
        e.block(R"(
          for(i = 0; i < cardobj->chunk_num; i++)
            GC_$kind$(cx, $ref$cardobj->$field$[i]);
        )",
                holes);
    });
    e.line("}");
  };
  e.filepart({getFileName(t, ".c"), slot::kDeclarations, "GCfunc" + getTypeName(t)}, [&] {
    callback("copy", "(void **)&");
    callback("mark", "(void *)");
  });
}

}  // namespace

void emitGCfunc(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef&) { emitLinkRule(e, "00PrimInt"); },
      [&](const TypeRef&) {
        // The string tag is registered by the fixed frame of the tables, so
        // GCfunc.c and GCfunc.h are written even when no user type has a
        // tag; with user tags the same parts come first with the same text.
        emitTablesHead(e);
        emitTablesFrame(e);
        emitTablesHeader(e);
      },
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitTablesHead(e);
        emitRunReference(e, ty);
        for (const auto& [tag, fields] : alternatives) {
          emitTagCallbacks(e, ty, tag, fields);
          emitRegisterTag(e, tag);
        }
        emitTablesHeader(e);
      },
      [&](const TypeRef& ty, const TagSpec& tag, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitTablesHead(e);
        emitRunReference(e, ty);
        emitContainerCallbacks(e, ty, tag, element);
        emitRegisterTag(e, tag);
        emitTablesHeader(e);
      });
}

}  // namespace kelvarn
