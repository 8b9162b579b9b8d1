// The Makefile that builds every generated source into generated.a. Each
// type adds its object and, for a tagged or container type, its dependency
// line; the variables, the targets and the fixed files' lines are written by
// every type and kept once.
#include "emitters/build/EmitMakefile.hpp"

#include <string>

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kMakefile = "Makefile";

void emitMakefileCommon(Emission& e) {
  e.filepart({kMakefile, slot::kMakefileVariables, "Makefile header"}, [&] {
    e.block(R"(
      CC=cc
      CFLAGS=-Wall -W -Wno-unused -O -g
      AR=ar
      ARFLAGS=ru
      RANLIB=ranlib
      TARGET=generated.a
      OBJS= \
    )");
  });
  e.filepart({kMakefile, slot::kMakefileTargets, "Makefile targets"}, [&] {
    e.block(R"(
        GCengine.o \
        GCfunc.o \
        QLstring.o
      $(TARGET): $(OBJS)
        $(AR) $(ARFLAGS) $(TARGET) $(OBJS)
        $(RANLIB) $(TARGET)
      .PHONY: clean
      clean:
        rm -rf $(TARGET) $(OBJS)
    )");
  });
  e.filepart({kMakefile, slot::kMakefileEngineDependencies, "Makefile dependency for G*"}, [&] {
    e.block(R"(
      GCengine.o: GCengine.c GCengine.h GCapi.h
      GCfunc.o: GCfunc.c GCapi.h
      QLstring.o: QLstring.c QLstring.h GCengine.h 00EnumTags.h
    )");
  });
}

void emitIntLines(Emission& e) {
  e.filepart({kMakefile, slot::kMakefileObjects, "Makefile OBJS= for int"},
             [&] { e.indent([&] { e.line("00PrimInt.o \\"); }); });
  e.filepart({kMakefile, slot::kMakefileIntDependencies, "Makefile dependency for int"},
             [&] { e.line("00PrimInt.o: 00PrimInt.c 00PrimInt.h GCengine.h QLstring.h 00EnumTags.h"); });
}

// The object line of a user type, and its dependency line, which ends with
// `fieldHeaders`, the headers of its field types.
void emitUserTypeLines(Emission& e, const TypeRef& t, std::string_view fieldHeaders) {
  const std::string name = getTypeName(t);
  const std::string file = getFileName(t, "");
  e.filepart({kMakefile, slot::kMakefileObjects, "Makefile OBJS= for " + name}, [&] {
    e.indent([&] { e.line("$file$.o \\", {{"file", file}}); });
  });
  e.filepart({kMakefile, slot::kMakefileTypeDependencies, "Makefile dependency for " + name}, [&] {
    e.line("$file$.o: $file$.c $file$.h 00EnumTags.h GCengine.h QLstring.h $headers$",
           {{"file", file}, {"headers", fieldHeaders}});
  });
}

}  // namespace

void emitMakefile(Emission& e, const TypeRef& t) {
  emitType(
      e, t,
      [&](const TypeRef&) {
        emitMakefileCommon(e);
        emitIntLines(e);
      },
      [&](const TypeRef&) { emitMakefileCommon(e); },
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitMakefileCommon(e);
        // Every field's header, each followed by a blank.
        std::string headers;
        for (const auto& alt : alternatives)
          for (const auto& f : alt.second) headers += getFileName(f, ".h ");
        emitUserTypeLines(e, ty, headers);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitMakefileCommon(e);
        emitUserTypeLines(e, ty, getFileName(element, ".h"));
      });
}

}  // namespace kelvarn
