// The Makefile that builds every generated source into generated.a. Each
// type adds its object and, for a tagged or container type, its dependency
// line; the variables, the targets and the fixed files' lines are written by
// every type and kept once. A dependency line names every generated header
// that its source includes, directly or through other headers, so that make
// rebuilds an object whenever one of them changes.
#include "emitters/build/EmitMakefile.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kMakefile = "Makefile";

// The generated headers that the generated file `file` includes itself, as
// the emitters write them: the fixed files' texts, the shared headers, and a
// type's header (the enumeration, and for a container the integer header).
// What a type's source includes is in emitUserTypeLines below.
std::vector<std::string> ownIncludes(std::string_view file) {
  if (file == "GCengine.c") return {"GCengine.h", "GCapi.h"};
  if (file == "GCfunc.c") return {"GCapi.h"};
  if (file == "QLstring.c") return {"QLstring.h", "GCengine.h", "00PrimInt.h", "00EnumTags.h", "00Library.h"};
  if (file == "00PrimInt.c") return {"00EnumTags.h", "00PrimInt.h", "00Library.h"};
  if (file == "00Library.h") return {"00PrimInt.h", "GCengine.h", "QLstring.h"};
  if (file == "00EnumTags.h") return {"GCengine.h", "QLstring.h"};
  if (file == "00PrimInt.h") return {};
  if (file == "GCengine.h" || file == "GCapi.h" || file == "QLstring.h" || file == "GCfunc.h") return {};
  return {"00EnumTags.h", "00PrimInt.h"};  // a type's header
}

// `line` (an object, its source and headers that the source includes)
// followed by every header it does not name that the headers it names or
// the headers `direct` include, directly or through other headers, or are,
// each once; a line that ends in a blank keeps one at its end.
std::string withEveryHeader(std::string line, std::vector<std::string> direct) {
  std::unordered_set<std::string> seen;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    std::string word = line.substr(at, end - at);
    if (word.ends_with(".h")) direct.push_back(word);
    seen.insert(std::move(word));
    at = end + 1;
  }
  std::string missing;
  std::unordered_set<std::string> visited;
  while (!direct.empty()) {
    std::string header = std::move(direct.back());
    direct.pop_back();
    if (!visited.insert(header).second) continue;
    for (auto& h : ownIncludes(header)) direct.push_back(std::move(h));
    if (seen.count(header) == 0) missing += header + " ";
  }
  if (missing.empty()) return line;
  if (line.ends_with(' ')) return line + missing;
  missing.pop_back();
  return line + " " + missing;
}

// The dependency line of the fixed object `object`.o: `named`, the headers
// it has always named, and the headers its source includes besides.
std::string fixedDependencies(std::string_view object, std::string_view named) {
  std::string line(object);
  line += ".o: ";
  line += object;
  line += ".c ";
  line += named;
  return withEveryHeader(std::move(line), ownIncludes(std::string(object) + ".c"));
}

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
    // Written by every type and kept once: laid out once.
    static const std::string lines[] = {fixedDependencies("GCengine", "GCengine.h GCapi.h"),
                                        fixedDependencies("GCfunc", "GCapi.h"),
                                        fixedDependencies("QLstring", "QLstring.h GCengine.h 00EnumTags.h")};
    for (const std::string& line : lines) e.line(line);
  });
}

void emitIntLines(Emission& e) {
  e.filepart({kMakefile, slot::kMakefileObjects, "Makefile OBJS= for int"},
             [&] { e.indent([&] { e.line("00PrimInt.o \\"); }); });
  e.filepart({kMakefile, slot::kMakefileIntDependencies, "Makefile dependency for int"}, [&] {
    static const std::string line = fixedDependencies("00PrimInt", "00PrimInt.h GCengine.h QLstring.h 00EnumTags.h");
    e.line(line);
  });
}

// The object line of a user type, and its dependency line, which names
// `fieldHeaders`, the headers of its field types, then the headers its
// source includes besides: the source includes the type's own header, the
// enumeration, the integer header and the header of every field type.
void emitUserTypeLines(Emission& e, const TypeRef& t, std::string_view fieldHeaders) {
  const std::string name = getTypeName(t);
  const std::string file = getFileName(t, "");
  e.filepart({kMakefile, slot::kMakefileObjects, "Makefile OBJS= for " + name}, [&] {
    e.indent([&] { e.line("$file$.o \\", {{"file", file}}); });
  });
  e.filepart({kMakefile, slot::kMakefileTypeDependencies, "Makefile dependency for " + name}, [&] {
    std::string line = file + ".o: " + file + ".c " + file + ".h 00EnumTags.h GCengine.h QLstring.h ";
    line += fieldHeaders;
    e.line(withEveryHeader(std::move(line), {"00PrimInt.h", "00Library.h"}));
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
