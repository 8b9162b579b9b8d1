// 00EnumTags.h: one enumerator per distinct tag C name, and the part of every
// type's header and source that declares the engine context and includes the
// enumeration.
//
// The enumeration defines _GNU_SOURCE only when the including program has
// not (a second definition with another value would be an error).
//
// The head and trailer of the enumeration are written with every tag and
// always have the same text, so one copy of each survives; the enumerator
// parts are keyed by the tag C name, so a name shared by several types gets
// one enumerator and the enumerators come out in character-code order.
#include "emitters/types/EmitEnumTags.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kEnumTagsFile = "00EnumTags.h";

void emitEnumHead(Emission& e) {
  e.filepart({kEnumTagsFile, 1, "enum Tag"}, [&] {
    e.l("#ifndef ENUMTAGS_H_INCLUDED");
    e.l("#define ENUMTAGS_H_INCLUDED");
    e.l("#ifndef _GNU_SOURCE");
    e.l("#define _GNU_SOURCE");
    e.l("#endif");
    e.l("#include <stdio.h>");
    e.l("#include <stdlib.h>");
    e.l("#include \"GCengine.h\"");
    e.l("#include \"QLstring.h\"");
    e.l("enum Tags {");
    e.indent([&] {
      e.l("GC_tag_base,");
      e.l("QLstring,");
    });
  });
}

void emitEnumTrailer(Emission& e) {
  e.filepart({kEnumTagsFile, 99999, "enum Tag"}, [&] {
    e.l("};");
    e.l("#define GETTAG(x) (GC_GETTAG(x))");
    e.l("#endif /* !ENUMTAGS_H_INCLUDED */");
  });
}

void emitEnumTag(Emission& e, const TagSpec& tag) {
  emitEnumHead(e);
  e.filepart({kEnumTagsFile, 1000, getTagName(tag)}, [&] {
    e.indent([&] {
      e.l("");
      emitTagName(e, tag);
      e.c(",");
    });
  });
  emitEnumTrailer(e);
}

// Every type's header declares the engine context, every source includes
// the enumeration.
void emitContextAndInclude(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), 2, "struct GC_context"}, [&] { e.l("struct GC_context;"); });
  e.filepart({getFileName(t, ".c"), 10, "include 00EnumTags"}, [&] { e.l("#include \"00EnumTags.h\""); });
}

// A user type's header names `enum Tags` (gettag) and `struct QLstring`
// (inside prototypes and function-pointer typedefs, where a first mention
// would declare a type of its own): it includes the enumeration, which
// brings both, so that it compiles as the first and only include of a file.
void emitHeaderInclude(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), 2, "include 00EnumTags"}, [&] { e.l("#include \"00EnumTags.h\""); });
}

}  // namespace

void emitEnumTags(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& ty) { emitContextAndInclude(e, ty); },
      [&](const TypeRef& ty) {
        emitContextAndInclude(e, ty);
        // The string tag is always there, so the enumeration is written even
        // when no user type has a tag; with user tags the same two parts
        // come first and have the same text.
        emitEnumHead(e);
        emitEnumTrailer(e);
      },
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitContextAndInclude(e, ty);
        emitHeaderInclude(e, ty);
        for (const auto& alt : alternatives) emitEnumTag(e, alt.first);
      },
      [&](const TypeRef& ty, const TagSpec& tag, const FieldSpec&, const std::vector<TypeDefAttr>&) {
        emitContextAndInclude(e, ty);
        emitHeaderInclude(e, ty);
        emitEnumTag(e, tag);
      });
}

}  // namespace kelvarn
