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

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kTablesFile = "GCfunc.c";
constexpr const char* kCallbackParams = "(struct GC_context *cx, void *p)";

void emitTablesHead(Emission& e) {
  e.filepart({kTablesFile, 100, "GCfunc"}, [&] {
    e.l("#include \"GCapi.h\"");
    e.l("void GCcopyQLstring(struct GC_context *cx, void *p);");
    e.l("void GCmarkQLstring(struct GC_context *cx, void *p);");
  });
}

// The fixed frame of both tables; the entries of the user tags go between.
void emitTablesFrame(Emission& e) {
  e.filepart({kTablesFile, 99920, "GCcopyfuncs[]"}, [&] {
    e.l("GCcopyfunc_t GCcopyfuncs[] = {");
    e.indent([&] {
      e.l("0,");
      e.l("GCcopyQLstring,");
    });
  });
  e.filepart({kTablesFile, 99929, "GCcopyfuncs[]"}, [&] { e.l("};"); });
  e.filepart({kTablesFile, 99930, "GCmarkfuncs[]"}, [&] {
    e.l("GCmarkfunc_t GCmarkfuncs[] = {");
    e.indent([&] {
      e.l("0,");
      e.l("GCmarkQLstring,");
    });
  });
  e.filepart({kTablesFile, 99939, "GCmarkfuncs[]"}, [&] {
    e.l("};");
    e.l("int GC_max_tagno = sizeof(GCcopyfuncs) / sizeof(GCcopyfuncs[0]) - 1;");
  });
}

void emitTablesHeader(Emission& e) {
  e.filepart({"GCfunc.h", 100, "GCfunc"}, [&] {
    e.l("#ifndef GCFUNC_H_INCLUDED");
    e.l("#define GCFUNC_H_INCLUDED");
    e.l("#include \"GCapi.h\"");
    e.l("extern GCcopyfunc_t GCcopyfuncs[];");
    e.l("extern GCmarkfunc_t GCmarkfuncs[];");
    e.l("extern int GC_max_tagno;");
    e.l("#define GC_CONTEXT_NEW() \\");
    e.indent([&] { e.l("GC_context_new(GC_max_tagno, GCcopyfuncs, GCmarkfuncs)"); });
    e.l("#endif /* !GCFUNC_H_INCLUDED */");
  });
}

// "void GCcopy<Tag>(struct GC_context *cx, void *p)" with `end` after it.
void emitCallbackHead(Emission& e, const char* kind, const TagSpec& tag, const char* end) {
  e.l(kind);
  emitTagName(e, tag);
  e.c(kCallbackParams);
  e.c(end);
}

// The prototypes and the two table entries of one tag.
void emitRegisterTag(Emission& e, const TagSpec& tag) {
  const std::string name = getTagName(tag);
  e.filepart({kTablesFile, 99900, "GCfunc" + name}, [&] {
    emitCallbackHead(e, "void GCcopy", tag, ";");
    emitCallbackHead(e, "void GCmark", tag, ";");
  });
  emitTablesFrame(e);
  e.filepart({kTablesFile, 99925, "GCcopyfuncs[" + name}, [&] {
    e.indent([&] {
      e.l("GCcopy");
      emitTagName(e, tag);
      e.c(",");
    });
  });
  e.filepart({kTablesFile, 99935, "GCmarkfuncs[" + name}, [&] {
    e.indent([&] {
      e.l("GCmark");
      emitTagName(e, tag);
      e.c(",");
    });
  });
}

// The callbacks of one alternative, in five parts of the type's source from
// 90000 + 10 * index on. Every pointer field writes the same `cardobj`
// declaration part, so one copy stands before the first statement of each
// body.
void emitTagCallbacks(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  const std::string source = getFileName(t, ".c");
  const std::string subKey = "GCfunc" + getTagName(tag);
  const std::int64_t base = 90000 + 10 * getFieldIx(tag);

  auto cardobj = [&](std::int64_t priority) {
    e.filepart({source, priority, subKey}, [&] {
      e.indent([&] {
        e.l("struct ");
        emitTagName(e, tag);
        e.c(" *cardobj = (struct ");
        emitTagName(e, tag);
        e.c(" *)p;");
      });
    });
  };
  // One statement per field of the string type or of a user type.
  auto pointerFields = [&](std::int64_t cardobjPriority, const char* pre, const char* post) {
    auto visit = [&](const FieldSpec& f) {
      cardobj(cardobjPriority);
      e.l(pre);
      emitFieldName(e, f);
      e.c(post);
    };
    for (const auto& f : fields) emitField(e, f, emitNone, visit, visit);
  };

  e.filepart({source, base, subKey}, [&] {
    emitCallbackHead(e, "void GCcopy", tag, ";");
    emitCallbackHead(e, "void GCcopy", tag, "");
    e.l("{");
  });
  e.filepart({source, base + 2, subKey}, [&] {
    e.indent([&] {
      e.l("(void)cx, (void)p;");
      pointerFields(base + 1, "GC_copy(cx, (void **)&cardobj->", ");");
    });
    e.l("}");
    emitCallbackHead(e, "void GCmark", tag, ";");
    emitCallbackHead(e, "void GCmark", tag, "");
    e.l("{");
  });
  e.filepart({source, base + 4, subKey}, [&] {
    e.indent([&] {
      e.l("(void)cx, (void)p;");
      pointerFields(base + 3, "GC_mark(cx, (void *)cardobj->", ");");
    });
    e.l("}");
  });
}

// Both callbacks of a container's chunk: its ring links and, unless the
// elements are integers, every used slot of the chunk; the other chunks of
// the ring are reached through the links.
void emitContainerCallbacks(Emission& e, const TypeRef& t, const TagSpec& tag, const FieldSpec& element) {
  bool pointerElements = false;
  auto holdsPointers = [&](const FieldSpec&) { pointerElements = true; };
  emitField(e, element, emitNone, holdsPointers, holdsPointers);
  auto callback = [&](const char* kind, const char* call, const char* cast, const char* addr) {
    emitCallbackHead(e, kind, tag, ";");
    emitCallbackHead(e, kind, tag, "");
    e.l("{");
    e.indent([&] {
      e.l("");
      emitCType(e, t);
      e.c("cardobj = (");
      emitCType(e, t);
      e.c(")p;");
      // The slot counter is only declared where the loop uses it, so that a
      // container of integers compiles without an unused-variable warning.
      if (pointerElements) e.l("int i;");
      e.l("(void)cx, (void)p;");
      e.l(std::string(call) + "(cx, " + cast + addr + "cardobj->next);");
      e.l(std::string(call) + "(cx, " + cast + addr + "cardobj->prev);");
      if (pointerElements) {
        e.l("for(i = 0; i < cardobj->chunk_num; i++)");
        e.indent([&] {
          e.l(std::string(call) + "(cx, " + cast + addr + "cardobj->");
          emitFieldName(e, element);
          e.c("[i]);");
        });
      }
    });
    e.l("}");
  };
  e.filepart({getFileName(t, ".c"), 100, "GCfunc" + getTypeName(t)}, [&] {
    callback("void GCcopy", "GC_copy", "(void **)", "&");
    callback("void GCmark", "GC_mark", "(void *)", "");
  });
}

}  // namespace

void emitGCfunc(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone,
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
        for (const auto& [tag, fields] : alternatives) {
          emitTagCallbacks(e, ty, tag, fields);
          emitRegisterTag(e, tag);
        }
        emitTablesHeader(e);
      },
      [&](const TypeRef& ty, const TagSpec& tag, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitTablesHead(e);
        emitContainerCallbacks(e, ty, tag, element);
        emitRegisterTag(e, tag);
        emitTablesHeader(e);
      });
}

}  // namespace kelvarn
