// Whole generated files of the declaration emitters: the tag enumeration, the
// collector tables and their header, the Makefile, and the order of the
// parts of a type's files. The expected texts stand in
// DeclarationFiles.parts (support/PartGoldens.hpp).
#include <gtest/gtest.h>

#include <regex>

#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::emitDefinitions;
using testing::FileCase;
using testing::PartCase;
using Keys = std::vector<std::string>;

const char* kTree = "Tree ::= \"Node\" Tree Tree | \"Leaf\" int32 ; Other ::= \"Empty\" ;";
const char* kOrder =
    "T ::= \"alpha\" | \"NodeList\" | \"Node2\" | \"_x\" | \"Node\" | \"Zeta\" ; C ::= \"Expr2\" * T ; "
    "D ::= \"Expr\" | \"9lives\" int8 ;";
const char* kShared = "A ::= \"Same\" int8 | \"OnlyA\" ; B ::= \"Same\" string ;";
const char* kExpr = "Expr ::= \"Num\" int64 | \"Add\" Expr Expr ;";
const char* kOrderOfParts =
    "X ::= [FuncPtr = int8 f (zeta)] \"x\" zeta beta string Alpha int8 Alpha uint64 int ; "
    "Alpha ::= \"A1\" ; beta ::= * int8 ; zeta ::= \"Z1\" ;";

const FileCase kFiles[] = {
    // Enumerators in character order whatever the definition order (the
    // same file for the definitions in the other order, below).
    {"EnumeratorsInCharacterOrder", kTree, "00EnumTags.h"},
    // Capitals before "_" before small letters, a name before its
    // extensions; the tables list the callbacks in the same order, so entry
    // n is tag n.
    {"EnumeratorOrder", kOrder, "00EnumTags.h"},
    {"TablesFollowTheEnumeratorOrder", kOrder, "GCfunc.c"},
    // Tags of different types with one C name share one enumerator and one
    // table entry.
    {"SharedTagNameGetsOneEnumerator", kShared, "00EnumTags.h"},
    {"SharedTagNameGetsOneTableEntry", kShared, "GCfunc.c"},
    {"ExprTables", kExpr, "GCfunc.c"},
    {"TablesHeader", kExpr, "GCfunc.h"},
    {"ContainersWithoutTaggedTypesStillGetTheTables", "Names ::= * string ;", "GCfunc.c"},
    {"TablesHeaderOfContainers", "Names ::= * string ;", "GCfunc.h"},
    // Without any user type the library still gets its enumeration and
    // tables, holding only the string tag, and its Makefile, so that it
    // builds.
    {"NoUserTypesEnumeration", "", "00EnumTags.h"},
    {"NoUserTypesTables", "", "GCfunc.c"},
    {"NoUserTypesTablesHeader", "", "GCfunc.h"},
    {"NoUserTypesMakefile", "", "Makefile"},
    {"MakefileWorkedExample", "Expr ::= \"Num\" int64 | \"Add\" Expr Expr ; List ::= * string ;", "Makefile"},
    // Objects sort by type name with "int" standing for all integer types.
    {"MakefileObjectsSortByTypeName", "list ::= * int8 ; Expr ::= \"e\" ; is ::= \"i\" ; J ::= * J ;", "Makefile"},
    // A type referenced twice is declared once.
    {"TypeHeaderDeclaresEachFieldTypeOnce", kOrderOfParts, "X.h"},
    // All integer types write the same parts, kept once.
    {"IntegerTypesShareOneHeader", "", "00PrimInt.h"},
    {"IntegerTypesShareOneSource", "", "00PrimInt.c"},
};

const PartCase kParts[] = {
    // The type's source refers to the symbol of its run, so that a linker
    // that takes it takes the tables of the same run.
    {"TypeRefersToItsRun", kExpr, "Expr.c", 100, "kelvarn_run_of_Expr"},
};

// The expected text of every row.
testing::PartGoldens goldens("emitters/types/DeclarationFiles.parts");

class DeclarationFilePart : public ::testing::TestWithParam<FileCase> {};

TEST_P(DeclarationFilePart, HasItsText) {
  const FileCase& c = GetParam();
  testing::expectFile(goldens, emitDefinitions(c.definitions), c);
}

INSTANTIATE_TEST_SUITE_P(Files, DeclarationFilePart, goldens.rows(kFiles), testing::partCaseName);

class DeclarationRunPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(DeclarationRunPart, HasItsText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitDefinitions(c.definitions), c);
}

INSTANTIATE_TEST_SUITE_P(Parts, DeclarationRunPart, goldens.rows(kParts), testing::partCaseName);

TEST(EnumTags, EnumeratorsInCharacterOrderWhateverTheDefinitionOrder) {
  EXPECT_EQ(
      emitDefinitions(kTree).file("00EnumTags.h"),
      emitDefinitions("Other ::= \"Empty\" ; Tree ::= \"Leaf\" int32 | \"Node\" Tree Tree ;").file("00EnumTags.h"));
}

// The mark of the run in the symbol that GCfunc.c of `out` defines beside
// its tables: sixteen hexadecimal digits ("" when there are none).
std::string runStampOf(const testing::Emitted& out) {
  std::smatch m;
  const std::string tables = out.file("GCfunc.c");
  return std::regex_search(tables, m, std::regex("const char kelvarn_run_([0-9a-f]{16})\\[\\] = \"\\1\";\n"))
             ? m[1].str()
             : "";
}

TEST(GCfunc, TypeSourceRefersToTheRunOfItsTables) {
  const auto out = emitDefinitions(kExpr);
  const std::string stamp = runStampOf(out);
  ASSERT_EQ(stamp.size(), 16u);
  const auto part = out.part("Expr.c", 100, "kelvarn_run_of_Expr");
  ASSERT_TRUE(part);
  EXPECT_NE(part->find("= kelvarn_run_" + stamp + ";\n"), std::string::npos) << *part;
  // The callbacks follow every other part of the type's source, tag by tag.
  EXPECT_EQ(out.keys("Expr.c"),
            (Keys{"2 include 00Library.h", "3 kelvarn_link_one_library_per_program_", "10 include 00EnumTags",
                  "10 include Expr", "10 include files", "10 include int", "11 struct Expr", "12 union Expr",
                  "100 kelvarn_run_of_Expr", "90010 GCfuncNum", "90012 GCfuncNum", "90014 GCfuncNum", "90020 GCfuncAdd",
                  "90021 GCfuncAdd", "90022 GCfuncAdd", "90023 GCfuncAdd", "90024 GCfuncAdd"}));
  // Every generated source defines the function of the rule first, named
  // after its file (the fixed sources carry theirs in their text).
  for (const char* base : {"Expr", "GCfunc", "00PrimInt"}) {
    const std::string name = std::string("kelvarn_link_one_library_per_program_") + base;
    const auto rule = out.part(std::string(base) + ".c", 3, "kelvarn_link_one_library_per_program_");
    ASSERT_TRUE(rule) << base;
    EXPECT_EQ(*rule, "void " + name + "(void);\nvoid " + name + "(void) {}\n") << base;
  }
}

TEST(NoUserTypes, IntegerAndStringFilesAreWritten) {
  const auto out = emitDefinitions("");
  for (const char* name : {"00PrimInt.h", "00PrimInt.c", "QLstring.h", "QLstring.c"}) EXPECT_TRUE(out.hasFile(name));
}

// The parts of a type's header and source come in the documented order:
// includes of field types named with a capital or a small letter a to e
// before the own header, "include int" and "include string" after it; a type
// referenced twice, and integers of several widths, are declared and
// included once.
TEST(UnionStruct, PartOrderOfTypeFiles) {
  const auto out = emitDefinitions(kOrderOfParts);
  EXPECT_EQ(out.keys("X.h"),
            (Keys{"1 ", "2 include 00EnumTags", "2 struct GC_context", "9 Alpha prior declaration",
                  "9 beta prior declaration", "9 zeta prior declaration", "10 union X", "13 funcptr X", "99999999 "}));
  EXPECT_EQ(out.keys("X.c"),
            (Keys{"2 include 00Library.h", "3 kelvarn_link_one_library_per_program_", "10 include 00EnumTags",
                  "10 include Alpha", "10 include beta", "10 include files", "10 include int", "10 include string",
                  "10 include zeta", "11 struct X", "12 union X", "100 kelvarn_run_of_X", "90010 GCfuncx",
                  "90011 GCfuncx", "90012 GCfuncx", "90013 GCfuncx", "90014 GCfuncx"}));
  EXPECT_EQ(out.keys("beta.c"), (Keys{"2 include 00Library.h", "3 kelvarn_link_one_library_per_program_", "10 ",
                                      "10 include 00EnumTags", "10 include files", "10 include int", "12 struct beta",
                                      "100 GCfuncbeta", "100 kelvarn_run_of_beta"}));
}

TEST(UnionStruct, StringFilesGetTheirContextAndIncludes) {
  const auto out = emitDefinitions("");
  EXPECT_EQ(out.keys("QLstring.h"), (Keys{"2 struct GC_context", "99999999 "}));
  EXPECT_EQ(out.keys("QLstring.c"), (Keys{"2 include string", "10 include 00EnumTags"}));
}

}  // namespace
}  // namespace kelvarn
