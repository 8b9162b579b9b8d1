// Golden checks of the parts written by the declaration emitters: each row
// is a small definition file and one part with the text it must hold (or no
// such part at all), stated from what the generated library must contain.
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::emitDefinitions;

using testing::PartCase;

const char* kShapes =
    "Shape ::= \"Circle\" int32 | \"Rect\" int32 int32 ;\n"
    "Shapes ::= * Shape ;\n";
const char* kExpr = "Expr ::= \"Num\" int64 | \"Add\" Expr Expr ;\n";
const char* kFuncPtr = "Shape ::= [FuncPtr = int32 cb (Shape, string)] \"Circle\" int32 | \"Rect\" ;\n";

const PartCase kCases[] = {
    // Every type's header declares the engine context, every source includes
    // the enumeration; the integer types share one pair.
    {"ContextInTypeHeader", kExpr, "Expr.h", slot::kIncludes, "struct GC_context"},
    {"EnumIncludeInTypeSource", kExpr, "Expr.c", slot::kTypeDeclarations, "include 00EnumTags"},
    {"ContextInIntegerHeader", kExpr, "00PrimInt.h", slot::kIncludes, "struct GC_context"},
    {"EnumIncludeInIntegerSource", kExpr, "00PrimInt.c", slot::kTypeDeclarations, "include 00EnumTags"},
    {"ContextInStringHeader", kExpr, "QLstring.h", slot::kIncludes, "struct GC_context"},
    {"EnumIncludeInStringSource", kExpr, "QLstring.c", slot::kTypeDeclarations, "include 00EnumTags"},
    {"OneEnumeratorPerTag", kExpr, "00EnumTags.h", slot::kEnumerator, "Add"},
    {"ContainerTagEnumerator", "Names ::= * string ;", "00EnumTags.h", slot::kEnumerator, "Names"},
    {"NamedContainerTagEnumerator", "Names ::= \"nameList\" * string ;", "00EnumTags.h", slot::kEnumerator, "nameList"},

    // Integer and string types: guards and includes only.
    {"IntegerGuard", "", "00PrimInt.h", slot::kFileHead, ""},
    {"IntegerGuardEnd", "", "00PrimInt.h", slot::kFileEnd, ""},
    {"IntegerInclude", "", "00PrimInt.c", slot::kIncludes, "include int"},
    {"StringGuardEnd", "", "QLstring.h", slot::kFileEnd, ""},
    {"StringHasNoGuardOfItsOwn", "", "QLstring.h", slot::kFileHead, ""},
    {"StringInclude", "", "QLstring.c", slot::kIncludes, "include string"},

    // A tagged type and a container of it.
    {"TaggedGuard", kShapes, "Shape.h", slot::kFileHead, ""},
    {"TaggedGuardEnd", kShapes, "Shape.h", slot::kFileEnd, ""},
    {"TaggedForward", kShapes, "Shape.h", slot::kTypeDeclarations, "union Shape"},
    {"TaggedOwnHeader", kShapes, "Shape.c", slot::kTypeDeclarations, "include files"},
    {"TaggedIntInclude", kShapes, "Shape.c", slot::kTypeDeclarations, "include int"},
    {"TagStructs", kShapes, "Shape.c", slot::kStruct, "struct Shape"},
    {"Union", kShapes, "Shape.c", slot::kUnion, "union Shape"},
    {"NoFuncPtrsEmptyTypedefPart", kShapes, "Shape.h", slot::kFuncPtrTypedefs, "funcptr Shape"},
    {"ContainerPriorDecl", kShapes, "Shapes.h", slot::kPriorDeclaration, "Shape prior declaration"},
    {"ContainerForward", kShapes, "Shapes.h", slot::kTypeDeclarations, "struct Shapes"},
    {"ContainerGuard", kShapes, "Shapes.h", slot::kFileHead, ""},
    {"ContainerChunkSize", kShapes, "Shapes.c", slot::kTypeDeclarations, ""},
    {"ContainerElementInclude", kShapes, "Shapes.c", slot::kTypeDeclarations, "include Shape"},
    {"ContainerOwnHeader", kShapes, "Shapes.c", slot::kTypeDeclarations, "include files"},
    {"ChunkStruct", kShapes, "Shapes.c", slot::kUnion, "struct Shapes"},
    {"IntegerElementLine", "Counts ::= * int32 ;", "Counts.c", slot::kUnion, "struct Counts"},
    {"StringElementLine", "Names ::= * string ;", "Names.c", slot::kUnion, "struct Names"},
    {"StringElementInclude", "Names ::= * string ;", "Names.c", slot::kTypeDeclarations, "include string"},
    {"ContainerOfContainer", "Rows ::= * Names ; Names ::= * string ;", "Rows.h", slot::kPriorDeclaration,
     "Names prior declaration"},

    // Integer widths, field names and C types.
    {"EveryIntegerWidth",
     "W ::= \"w\" int8 {a} int16 {b} int32 {c} int64 {d} int {e} uint8 {f} uint16 {g} uint32 {h} uint64 {i} uint {j} "
     "string {k} ;",
     "W.c", slot::kStruct, "struct W"},
    // ISO C has no empty structure: an alternative without members gets one.
    {"EmptyTagStruct", "E ::= \"Nothing\" | \"Some\" int8 ;", "E.c", slot::kStruct, "struct E"},

    // Self-reference: a prior declaration of the type itself, and its own
    // header included twice.
    {"SelfPriorDecl", kExpr, "Expr.h", slot::kPriorDeclaration, "Expr prior declaration"},
    {"SelfInclude", kExpr, "Expr.c", slot::kTypeDeclarations, "include Expr"},
    {"SelfForward", kExpr, "Expr.h", slot::kTypeDeclarations, "union Expr"},

    // Built-in fields get no prior declaration.
    {"NoPriorDeclForIntegers", "Counts ::= * int32 ;", "Counts.h", slot::kPriorDeclaration, "int32 prior declaration"},
    {"NoPriorDeclForStrings", "Names ::= * string ;", "Names.h", slot::kPriorDeclaration, "QLstring prior declaration"},

    // Function pointers: per-tag and common typedefs, the member, the prior
    // declaration of a user-type argument.
    {"FuncPtrTypedef", kFuncPtr, "Shape.h", slot::kFuncPtrTypedefs, "funcptr Shape"},
    {"FuncPtrMember", kFuncPtr, "Shape.c", slot::kStruct, "struct Shape"},
    {"FuncPtrPriorDecl", kFuncPtr, "Shape.h", slot::kPriorDeclaration, "Shape prior declaration"},
    {"FuncPtrCommonToSingleAlternative",
     "Cell ::= [FuncPtr = Cell next (), FuncPtr = string name (Cell, int8)] \"C1\" ; Other ::= \"o\" ;", "Cell.h",
     slot::kFuncPtrTypedefs, "funcptr Cell"},
    {"FuncPtrCommonToAllAlternatives",
     "T ::= [FuncPtr = int8 f (Arg)] \"A\" | [FuncPtr = int8 f (Arg)] \"B\" | [FuncPtr = int8 f (int8)] \"C\" ;"
     "U ::= [FuncPtr = int8 g ()] \"X\" | [FuncPtr = int8 g ()] \"Y\" ; Arg ::= \"arg\" ;",
     "U.h", slot::kFuncPtrTypedefs, "funcptr U"},
    {"FuncPtrArgumentPriorDecl",
     "T ::= [FuncPtr = int8 f (Arg)] \"A\" | [FuncPtr = int8 f (Arg)] \"B\" | [FuncPtr = int8 f (int8)] \"C\" ;"
     "Arg ::= \"arg\" ;",
     "T.h", slot::kPriorDeclaration, "Arg prior declaration"},
    {"FuncPtrResultGetsNoPriorDecl", "T ::= [FuncPtr = Arg f ()] \"A\" ; Arg ::= \"arg\" ;", "T.h",
     slot::kPriorDeclaration, "Arg prior declaration"},

    // A field of a type named "files" keeps its include, apart from the
    // include of the owner's own header.
    {"FieldTypeNamedFiles", "Box ::= \"box\" files ; files ::= \"f\" ;", "Box.c", slot::kTypeDeclarations,
     "include files.h"},
    {"OwnHeaderBesideFilesInclude", "Box ::= \"box\" files ; files ::= \"f\" ;", "Box.c", slot::kTypeDeclarations,
     "include files"},

    // Collector callbacks of a tagged type: five parts per tag.
    {"CallbackHeadNoPointers", kExpr, "Expr.c", slot::tagCallback(1, slot::kCopyHead), "GCfuncNum"},
    {"NoCardobjWithoutPointers", kExpr, "Expr.c", slot::tagCallback(1, slot::kCopyCardobj), "GCfuncNum"},
    {"CopyBodyNoPointers", kExpr, "Expr.c", slot::tagCallback(1, slot::kCopyBodyMarkHead), "GCfuncNum"},
    {"NoMarkCardobjWithoutPointers", kExpr, "Expr.c", slot::tagCallback(1, slot::kMarkCardobj), "GCfuncNum"},
    {"MarkBodyNoPointers", kExpr, "Expr.c", slot::tagCallback(1, slot::kMarkBody), "GCfuncNum"},
    {"CopyHead", kExpr, "Expr.c", slot::tagCallback(2, slot::kCopyHead), "GCfuncAdd"},
    {"CopyCardobj", kExpr, "Expr.c", slot::tagCallback(2, slot::kCopyCardobj), "GCfuncAdd"},
    {"CopyBody", kExpr, "Expr.c", slot::tagCallback(2, slot::kCopyBodyMarkHead), "GCfuncAdd"},
    {"MarkCardobj", kExpr, "Expr.c", slot::tagCallback(2, slot::kMarkCardobj), "GCfuncAdd"},
    {"MarkBody", kExpr, "Expr.c", slot::tagCallback(2, slot::kMarkBody), "GCfuncAdd"},
    {"StringAndIntegerFields", "R ::= \"r\" int8 {n} string {s} uint64 {u} R {next} ;", "R.c",
     slot::tagCallback(1, slot::kCopyBodyMarkHead), "GCfuncr"},
    {"IntegerFieldsOnly", "P ::= \"a\" | \"pt\" int32 int32 ;", "P.c", slot::tagCallback(2, slot::kMarkBody),
     "GCfuncpt"},
    {"FuncPtrsAreNotVisited", kFuncPtr, "Shape.c", slot::tagCallback(1, slot::kCopyBodyMarkHead), "GCfuncCircle"},

    // Collector callbacks of containers.
    {"StringContainerCallbacks", "List ::= * string ;", "List.c", slot::kDeclarations, "GCfuncList"},
    {"UserTypeContainerCallbacksUseTheContainerTag", "Shapes ::= \"bag\" * Shape ; Shape ::= \"s\" ;", "Shapes.c",
     slot::kDeclarations, "GCfuncShapes"},
    // Integer elements: only the ring links, and no slot counter.
    {"IntegerContainerCallbacks", "Counts ::= * uint16 ;", "Counts.c", slot::kDeclarations, "GCfuncCounts"},

    // Registration of a tag.
    {"TagPrototypes", kExpr, "GCfunc.c", slot::kTableDeclarations, "GCfuncAdd"},
    {"CopyEntry", kExpr, "GCfunc.c", slot::kCopyTableEntry, "GCcopyfuncs[Add"},
    {"MarkEntry", kExpr, "GCfunc.c", slot::kMarkTableEntry, "GCmarkfuncs[Add"},
    {"IntegersRegisterNothing", "", "GCfunc.c", slot::kTableDeclarations, "GCfuncint"},

    // Makefile pieces.
    {"MakefileObjectOfType", kExpr, "Makefile", slot::kMakefileObjects, "Makefile OBJS= for Expr"},
    {"MakefileTaggedDependency", "T ::= \"a\" int8 string | \"b\" | \"c\" T uint64 T ;", "Makefile",
     slot::kMakefileTypeDependencies, "Makefile dependency for T"},
    {"MakefileFieldlessDependency", "T ::= \"a\" | \"b\" ;", "Makefile", slot::kMakefileTypeDependencies,
     "Makefile dependency for T"},
    {"MakefileIntegerContainerDependency", "Counts ::= * int8 ;", "Makefile", slot::kMakefileTypeDependencies,
     "Makefile dependency for Counts"},
    {"MakefileUserContainerDependency", "Shapes ::= * Shape ; Shape ::= \"s\" ;", "Makefile",
     slot::kMakefileTypeDependencies, "Makefile dependency for Shapes"},
    {"MakefileFuncPtrsAddNothing", kFuncPtr, "Makefile", slot::kMakefileTypeDependencies,
     "Makefile dependency for Shape"},
};

// The expected text of every row.
testing::PartGoldens goldens("emitters/types/DeclarationParts.parts");

class DeclarationPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(DeclarationPart, HasItsText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitDefinitions(c.definitions), c);
}

INSTANTIATE_TEST_SUITE_P(Table, DeclarationPart, goldens.rows(kCases), testing::partCaseName);

}  // namespace
}  // namespace kelvarn
