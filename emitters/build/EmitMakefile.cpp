// The Makefile that builds every generated source into generated.a. Each
// type adds its object and, for a tagged or container type, its dependency
// line; the variables, the targets and the fixed files' lines are written by
// every type and kept once.
#include "emitters/build/EmitMakefile.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kMakefile = "Makefile";

void emitMakefileCommon(Emission& e) {
  e.filepart({kMakefile, 1, "Makefile header"}, [&] {
    e.l("CC=cc");
    e.l("CFLAGS=-Wall -W -Wno-unused -O -g");
    e.l("AR=ar");
    e.l("ARFLAGS=ru");
    e.l("RANLIB=ranlib");
    e.l("TARGET=generated.a");
    e.l("OBJS= \\");
  });
  e.filepart({kMakefile, 10, "Makefile targets"}, [&] {
    e.indent([&] {
      e.l("GCengine.o \\");
      e.l("GCfunc.o \\");
      e.l("QLstring.o");
    });
    e.l("$(TARGET): $(OBJS)");
    e.indent([&] {
      e.l("$(AR) $(ARFLAGS) $(TARGET) $(OBJS)");
      e.l("$(RANLIB) $(TARGET)");
    });
    e.l(".PHONY: clean");
    e.l("clean:");
    e.indent([&] { e.l("rm -rf $(TARGET) $(OBJS)"); });
  });
  e.filepart({kMakefile, 100, "Makefile dependency for G*"}, [&] {
    e.l("GCengine.o: GCengine.c GCengine.h GCapi.h");
    e.l("GCfunc.o: GCfunc.c GCapi.h");
    e.l("QLstring.o: QLstring.c QLstring.h GCengine.h 00EnumTags.h");
  });
}

void emitIntLines(Emission& e) {
  e.filepart({kMakefile, 2, "Makefile OBJS= for int"}, [&] { e.indent([&] { e.l("00PrimInt.o \\"); }); });
  e.filepart({kMakefile, 101, "Makefile dependency for int"},
             [&] { e.l("00PrimInt.o: 00PrimInt.c 00PrimInt.h GCengine.h QLstring.h 00EnumTags.h"); });
}

// The object line of a user type, and the head of its dependency line,
// which `rest` completes with the headers of its field types.
template <class Rest>
void emitUserTypeLines(Emission& e, const TypeRef& t, Rest&& rest) {
  const std::string name = getTypeName(t);
  e.filepart({kMakefile, 2, "Makefile OBJS= for " + name}, [&] {
    e.indent([&] {
      e.l("");
      emitFileName(e, t);
      e.c(".o \\");
    });
  });
  e.filepart({kMakefile, 102, "Makefile dependency for " + name}, [&] {
    e.l("");
    emitFileName(e, t);
    e.c(".o: ");
    emitFileName(e, t);
    e.c(".c ");
    emitFileName(e, t);
    e.c(".h 00EnumTags.h GCengine.h QLstring.h ");
    rest();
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
        emitUserTypeLines(e, ty, [&] {
          for (const auto& alt : alternatives)
            for (const auto& f : alt.second) {
              emitFileName(e, f);
              e.c(".h ");
            }
        });
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitMakefileCommon(e);
        emitUserTypeLines(e, ty, [&] {
          emitFileName(e, element);
          e.c(".h");
        });
      });
}

}  // namespace kelvarn
