// Whole generated files of the declaration emitters: the tag enumeration, the
// collector tables and their header, the Makefile, and the order of the
// parts of a type's files.
#include <gtest/gtest.h>

#include <regex>

#include "support/EmittedParts.hpp"

namespace kelvarn {
namespace {

using testing::emitDefinitions;
using Keys = std::vector<std::string>;

const std::string kEnumHead =
    "#ifndef ENUMTAGS_H_INCLUDED\n"
    "#define ENUMTAGS_H_INCLUDED\n"
    "#ifndef _GNU_SOURCE\n"
    "#define _GNU_SOURCE\n"
    "#endif\n"
    "#include <stdio.h>\n"
    "#include <stdlib.h>\n"
    "#include \"GCengine.h\"\n"
    "#include \"QLstring.h\"\n"
    "enum Tags {\n"
    "\tGC_tag_base,\n"
    "\tQLstring,\n";
const std::string kEnumTrailer =
    "};\n"
    "#define GETTAG(x) (GC_GETTAG(x))\n"
    "#endif /* !ENUMTAGS_H_INCLUDED */\n";

// The mark of the run in the symbol that GCfunc.c of `out` defines beside
// its tables: sixteen hexadecimal digits ("" when there are none).
std::string runStampOf(const testing::Emitted& out) {
  std::smatch m;
  const std::string tables = out.file("GCfunc.c");
  return std::regex_search(tables, m, std::regex("const char kelvarn_run_([0-9a-f]{16})\\[\\] = \"\";\n")) ? m[1].str()
                                                                                                           : "";
}

// GCfunc.c of the run `stamp` for user tags whose C names are `tags`, in
// enumerator order.
std::string tablesFile(const std::string& stamp, const std::vector<std::string>& tags) {
  EXPECT_EQ(stamp.size(), 16u);
  std::string out =
      "#include \"GCapi.h\"\n"
      "const char kelvarn_link_one_library_per_program[] = \"all definition files of a program go into one kelvarn "
      "run\";\n"
      "const char kelvarn_run_" +
      stamp +
      "[] = \"\";\n"
      "void GCcopyQLstring(struct GC_context *cx, void *p);\n"
      "void GCmarkQLstring(struct GC_context *cx, void *p);\n";
  for (const auto& t : tags)
    out += "void GCcopy" + t + "(struct GC_context *cx, void *p);\nvoid GCmark" + t +
           "(struct GC_context *cx, void *p);\n";
  out += "GCcopyfunc_t GCcopyfuncs[] = {\n\t0,\n\tGCcopyQLstring,\n";
  for (const auto& t : tags) out += "\tGCcopy" + t + ",\n";
  out += "};\nGCmarkfunc_t GCmarkfuncs[] = {\n\t0,\n\tGCmarkQLstring,\n";
  for (const auto& t : tags) out += "\tGCmark" + t + ",\n";
  out += "};\nint GC_max_tagno = sizeof(GCcopyfuncs) / sizeof(GCcopyfuncs[0]) - 1;\n";
  return out;
}

const std::string kTablesHeader =
    "#ifndef GCFUNC_H_INCLUDED\n"
    "#define GCFUNC_H_INCLUDED\n"
    "#include \"GCapi.h\"\n"
    "extern GCcopyfunc_t GCcopyfuncs[];\n"
    "extern GCmarkfunc_t GCmarkfuncs[];\n"
    "extern int GC_max_tagno;\n"
    "#define GC_CONTEXT_NEW() \\\n"
    "\tGC_context_new(GC_max_tagno, GCcopyfuncs, GCmarkfuncs)\n"
    "#endif /* !GCFUNC_H_INCLUDED */\n";

const std::string kMakefileHead =
    "CC=cc\n"
    "CFLAGS=-Wall -W -Wno-unused -O -g\n"
    "AR=ar\n"
    "ARFLAGS=ru\n"
    "RANLIB=ranlib\n"
    "TARGET=generated.a\n"
    "OBJS= \\\n";
const std::string kMakefileTargets =
    "\tGCengine.o \\\n"
    "\tGCfunc.o \\\n"
    "\tQLstring.o\n"
    "$(TARGET): $(OBJS)\n"
    "\t$(AR) $(ARFLAGS) $(TARGET) $(OBJS)\n"
    "\t$(RANLIB) $(TARGET)\n"
    ".PHONY: clean\n"
    "clean:\n"
    "\trm -rf $(TARGET) $(OBJS)\n"
    "GCengine.o: GCengine.c GCengine.h GCapi.h\n"
    "GCfunc.o: GCfunc.c GCapi.h\n"
    "QLstring.o: QLstring.c QLstring.h GCengine.h 00EnumTags.h\n"
    "00PrimInt.o: 00PrimInt.c 00PrimInt.h GCengine.h QLstring.h 00EnumTags.h\n";

TEST(EnumTags, EnumeratorsInCharacterOrderWhateverTheDefinitionOrder) {
  const std::string expected = kEnumHead + "\tEmpty,\n\tLeaf,\n\tNode,\n" + kEnumTrailer;
  EXPECT_EQ(
      emitDefinitions("Tree ::= \"Node\" Tree Tree | \"Leaf\" int32 ; Other ::= \"Empty\" ;").file("00EnumTags.h"),
      expected);
  EXPECT_EQ(
      emitDefinitions("Other ::= \"Empty\" ; Tree ::= \"Leaf\" int32 | \"Node\" Tree Tree ;").file("00EnumTags.h"),
      expected);
}

// Capitals before "_" before small letters, a name before its extensions;
// the tables list the callbacks in the same order, so entry n is tag n.
TEST(EnumTags, TablesFollowTheEnumeratorOrder) {
  const auto out = emitDefinitions(
      "T ::= \"alpha\" | \"NodeList\" | \"Node2\" | \"_x\" | \"Node\" | \"Zeta\" ; C ::= \"Expr2\" * T ; "
      "D ::= \"Expr\" | \"9lives\" int8 ;");
  const std::vector<std::string> order = {"9lives",   "Expr", "Expr2", "Node", "Node2",
                                          "NodeList", "Zeta", "_x",    "alpha"};
  std::string enumerators;
  for (const auto& t : order) enumerators += "\t" + t + ",\n";
  EXPECT_EQ(out.file("00EnumTags.h"), kEnumHead + enumerators + kEnumTrailer);
  EXPECT_EQ(out.file("GCfunc.c"), tablesFile(runStampOf(out), order));
}

// Tags of different types with one C name share one enumerator and one
// table entry.
TEST(EnumTags, SharedTagNameGetsOneEnumeratorAndOneEntry) {
  const auto out = emitDefinitions("A ::= \"Same\" int8 | \"OnlyA\" ; B ::= \"Same\" string ;");
  EXPECT_EQ(out.file("00EnumTags.h"), kEnumHead + "\tOnlyA,\n\tSame,\n" + kEnumTrailer);
  EXPECT_EQ(out.file("GCfunc.c"), tablesFile(runStampOf(out), {"OnlyA", "Same"}));
}

TEST(GCfunc, ExprTablesAndHeader) {
  const auto out = emitDefinitions("Expr ::= \"Num\" int64 | \"Add\" Expr Expr ;");
  const std::string stamp = runStampOf(out);
  EXPECT_EQ(out.file("GCfunc.c"), tablesFile(stamp, {"Add", "Num"}));
  EXPECT_EQ(out.file("GCfunc.h"), kTablesHeader);
  // The type's source refers to the symbol of its run, so that a linker that
  // takes it takes the tables of the same run.
  EXPECT_EQ(out.part("Expr.c", 100, "kelvarn_run_of_Expr"),
            "extern const char kelvarn_run_" + stamp + "[];\nconst char *const kelvarn_run_of_Expr = kelvarn_run_" +
                stamp + ";\n");
  // The callbacks follow every other part of the type's source, tag by tag.
  EXPECT_EQ(out.keys("Expr.c"),
            (Keys{"10 include 00EnumTags", "10 include Expr", "10 include files", "10 include int", "11 struct Expr",
                  "12 union Expr", "100 kelvarn_run_of_Expr", "90010 GCfuncNum", "90012 GCfuncNum", "90014 GCfuncNum",
                  "90020 GCfuncAdd", "90021 GCfuncAdd", "90022 GCfuncAdd", "90023 GCfuncAdd", "90024 GCfuncAdd"}));
}

TEST(GCfunc, ContainersWithoutTaggedTypesStillGetTheTables) {
  const auto out = emitDefinitions("Names ::= * string ;");
  EXPECT_EQ(out.file("GCfunc.c"), tablesFile(runStampOf(out), {"Names"}));
  EXPECT_EQ(out.file("GCfunc.h"), kTablesHeader);
}

// Without any user type the library still gets its enumeration and tables,
// holding only the string tag, so that it builds.
TEST(NoUserTypes, EnumerationTablesAndMakefileAreComplete) {
  const auto out = emitDefinitions("");
  EXPECT_EQ(out.file("00EnumTags.h"), kEnumHead + kEnumTrailer);
  EXPECT_EQ(out.file("GCfunc.c"), tablesFile(runStampOf(out), {}));
  EXPECT_EQ(out.file("GCfunc.h"), kTablesHeader);
  EXPECT_EQ(out.file("Makefile"), kMakefileHead + "\t00PrimInt.o \\\n" + kMakefileTargets);
  for (const char* name : {"00PrimInt.h", "00PrimInt.c", "QLstring.h", "QLstring.c"}) EXPECT_TRUE(out.hasFile(name));
}

TEST(Makefile, WorkedExample) {
  const auto out = emitDefinitions("Expr ::= \"Num\" int64 | \"Add\" Expr Expr ; List ::= * string ;");
  EXPECT_EQ(out.file("Makefile"),
            kMakefileHead + "\tExpr.o \\\n\tList.o \\\n\t00PrimInt.o \\\n" + kMakefileTargets +
                "Expr.o: Expr.c Expr.h 00EnumTags.h GCengine.h QLstring.h 00PrimInt.h Expr.h Expr.h \n"
                "List.o: List.c List.h 00EnumTags.h GCengine.h QLstring.h QLstring.h\n");
}

// Objects sort by type name with "int" standing for all integer types.
TEST(Makefile, ObjectsSortByTypeName) {
  const auto out = emitDefinitions("list ::= * int8 ; Expr ::= \"e\" ; is ::= \"i\" ; J ::= * J ;");
  EXPECT_EQ(out.file("Makefile"), kMakefileHead + "\tExpr.o \\\n\tJ.o \\\n\t00PrimInt.o \\\n\tis.o \\\n\tlist.o \\\n" +
                                      kMakefileTargets +
                                      "Expr.o: Expr.c Expr.h 00EnumTags.h GCengine.h QLstring.h \n"
                                      "J.o: J.c J.h 00EnumTags.h GCengine.h QLstring.h J.h\n"
                                      "is.o: is.c is.h 00EnumTags.h GCengine.h QLstring.h \n"
                                      "list.o: list.c list.h 00EnumTags.h GCengine.h QLstring.h 00PrimInt.h\n");
}

// The parts of a type's header and source come in the documented order:
// includes of field types named with a capital or a small letter a to e
// before the own header, "include int" and "include string" after it; a type
// referenced twice, and integers of several widths, are declared and
// included once.
TEST(UnionStruct, PartOrderOfTypeFiles) {
  const auto out = emitDefinitions(
      "X ::= [FuncPtr = int8 f (zeta)] \"x\" zeta beta string Alpha int8 Alpha uint64 int ; "
      "Alpha ::= \"A1\" ; beta ::= * int8 ; zeta ::= \"Z1\" ;");
  EXPECT_EQ(out.keys("X.h"),
            (Keys{"1 ", "2 include 00EnumTags", "2 struct GC_context", "9 Alpha prior declaration",
                  "9 beta prior declaration", "9 zeta prior declaration", "10 union X", "13 funcptr X", "99999999 "}));
  EXPECT_EQ(out.keys("X.c"),
            (Keys{"10 include 00EnumTags", "10 include Alpha", "10 include beta", "10 include files", "10 include int",
                  "10 include string", "10 include zeta", "11 struct X", "12 union X", "100 kelvarn_run_of_X",
                  "90010 GCfuncx", "90011 GCfuncx", "90012 GCfuncx", "90013 GCfuncx", "90014 GCfuncx"}));
  EXPECT_EQ(out.file("X.h"),
            "#ifndef X_H_INCLUDED\n#define X_H_INCLUDED\n#include \"00EnumTags.h\"\nstruct GC_context;\nunion "
            "Alpha;\nstruct beta;\nunion zeta;\n"
            "union X;\ntypedef signed char (*X_x_f_funcptr )(struct GC_context *, union zeta *);\n"
            "typedef signed char (*X_f_funcptr )(struct GC_context *, union zeta *);\n#endif /* !X_H_INCLUDED */\n");
  EXPECT_EQ(out.keys("beta.c"), (Keys{"10 ", "10 include 00EnumTags", "10 include files", "10 include int",
                                      "12 struct beta", "100 GCfuncbeta", "100 kelvarn_run_of_beta"}));
}

// All integer types write the same parts, kept once.
TEST(UnionStruct, IntegerTypesShareOneHeaderAndSource) {
  const auto out = emitDefinitions("");
  EXPECT_EQ(out.file("00PrimInt.h"),
            "#ifndef PRIMINT_H_INCLUDED\n#define PRIMINT_H_INCLUDED\nstruct GC_context;\n"
            "#endif /* !PRIMINT_H_INCLUDED */\n");
  EXPECT_EQ(out.file("00PrimInt.c"),
            "#include \"00PrimInt.h\"\n#define Int_CONTAINER_CHUNK_SIZE 13\n#include \"00EnumTags.h\"\n");
  EXPECT_EQ(out.keys("QLstring.h"), (Keys{"2 struct GC_context", "99999999 "}));
  EXPECT_EQ(out.keys("QLstring.c"), (Keys{"2 include string", "10 include 00EnumTags"}));
}

}  // namespace
}  // namespace kelvarn
