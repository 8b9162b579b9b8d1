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

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kEnumTagsFile = "00EnumTags.h";

void emitEnumHead(Emission& e) {
  e.filepart({kEnumTagsFile, slot::kFileHead, "enum Tag"}, [&] {
    e.block(R"(
      #ifndef ENUMTAGS_H_INCLUDED
      #define ENUMTAGS_H_INCLUDED
      #ifndef _GNU_SOURCE
      #define _GNU_SOURCE
      #endif
      #include <stdio.h>
      #include <stdlib.h>
      #include "GCengine.h"
      #include "QLstring.h"
      enum Tags {
        GC_tag_base,
        QLstring,
    )");
  });
}

void emitEnumTrailer(Emission& e) {
  e.filepart({kEnumTagsFile, slot::kEnumEnd, "enum Tag"}, [&] {
    e.block(R"(
      };
      #define GETTAG(x) (GC_GETTAG(x))
      #endif /* !ENUMTAGS_H_INCLUDED */
    )");
  });
}

void emitEnumTag(Emission& e, const TagSpec& tag) {
  emitEnumHead(e);
  e.filepart({kEnumTagsFile, slot::kEnumerator, getTagName(tag)}, [&] {
    e.indent([&] { e.line("$tag$,", {{"tag", getTagName(tag)}}); });
  });
  emitEnumTrailer(e);
}

// Every type's header declares the engine context, every source includes
// the enumeration.
void emitContextAndInclude(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), slot::kIncludes, "struct GC_context"}, [&] { e.line("struct GC_context;"); });
  e.filepart({getFileName(t, ".c"), slot::kTypeDeclarations, "include 00EnumTags"},
             [&] { e.line("#include \"00EnumTags.h\""); });
}

// A user type's header names `enum Tags` (gettag) and `struct QLstring`
// (inside prototypes and function-pointer typedefs, where a first mention
// would declare a type of its own): it includes the enumeration, which
// brings both, so that it compiles as the first and only include of a file.
void emitHeaderInclude(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), slot::kIncludes, "include 00EnumTags"},
             [&] { e.line("#include \"00EnumTags.h\""); });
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
