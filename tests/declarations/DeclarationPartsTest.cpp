// Golden checks of the parts written by the declaration emitters: each row
// is a small definition file and one part with the text it must hold (or no
// such part at all), stated from what the generated library must contain.
#include <gtest/gtest.h>

#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::emitDefinitions;

using testing::PartCase;

const char* kShapes =
    "Shape ::= \"Circle\" int32 | \"Rect\" int32 int32 ;\n"
    "Shapes ::= * Shape ;\n";
// Expr holds itself, so Expr.h declares union Expr at priority 9, and Expr.c includes "Expr.h"
// under the sub-key "include Expr", as it would for any field type. Num, the first tag, has only
// an int64. Its collector callbacks at 90010 to 90014 just cast cx and p to void, and its cardobj
// parts at 90011 and 90013 are absent. Add, the second tag, fills 90020 to 90024, copying and
// marking m1 and m2, and gets its own enumerator and registration entries.
const char* kExpr = "Expr ::= \"Num\" int64 | \"Add\" Expr Expr ;\n";
// Circle carries a function pointer cb that returns int32 and takes Shape and string. Its typedef
// Shape_Circle_cb_funcptr puts struct GC_context * ahead of the declared arguments, and the cb
// member follows the tag's fields. The collector callbacks leave cb alone. Shape's Makefile line
// gains no header for it, only 00PrimInt.h for Circle's int32. Rect, with no members, gets char
// no_fields.
const char* kFuncPtr = "Shape ::= [FuncPtr = int32 cb (Shape, string)] \"Circle\" int32 | \"Rect\" ;\n";

// Within a file, parts are keyed by priority and sub-key, and one priority can hold several parts
// told apart by sub-key, as Shape.c's includes at 10 are. Guards open at 1 and close at 99999999.
// A tagged type's callbacks take 90000, plus ten times the tag's position, plus a step from 0 to
// 4. Containers write theirs as one part at 100. GCfunc.c puts prototypes at 99900 and table
// entries at 99925 and 99935. The Makefile takes objects at 2 and dependencies at 102.
const PartCase kCases[] = {
    // Every type's header declares the engine context, every source includes
    // the enumeration; the integer types share one pair.
    {"ContextInTypeHeader", kExpr, "Expr.h", 2, "struct GC_context", "struct GC_context;\n"},
    {"EnumIncludeInTypeSource", kExpr, "Expr.c", 10, "include 00EnumTags", "#include \"00EnumTags.h\"\n"},
    {"ContextInIntegerHeader", kExpr, "00PrimInt.h", 2, "struct GC_context", "struct GC_context;\n"},
    {"EnumIncludeInIntegerSource", kExpr, "00PrimInt.c", 10, "include 00EnumTags", "#include \"00EnumTags.h\"\n"},
    {"ContextInStringHeader", kExpr, "QLstring.h", 2, "struct GC_context", "struct GC_context;\n"},
    {"EnumIncludeInStringSource", kExpr, "QLstring.c", 10, "include 00EnumTags", "#include \"00EnumTags.h\"\n"},
    {"OneEnumeratorPerTag", kExpr, "00EnumTags.h", 1000, "Add", "\tAdd,\n"},
    {"ContainerTagEnumerator", "Names ::= * string ;", "00EnumTags.h", 1000, "Names", "\tNames,\n"},
    {"NamedContainerTagEnumerator", "Names ::= \"nameList\" * string ;", "00EnumTags.h", 1000, "nameList",
     "\tnameList,\n"},

    // Integer and string types: guards and includes only.
    {"IntegerGuard", "", "00PrimInt.h", 1, "", "#ifndef PRIMINT_H_INCLUDED\n#define PRIMINT_H_INCLUDED\n"},
    {"IntegerGuardEnd", "", "00PrimInt.h", 99999999, "", "#endif /* !PRIMINT_H_INCLUDED */\n"},
    {"IntegerInclude", "", "00PrimInt.c", 2, "include int",
     "#include \"00PrimInt.h\"\n#define Int_CONTAINER_CHUNK_SIZE 13\n"},
    {"StringGuardEnd", "", "QLstring.h", 99999999, "", "#endif /* !QLSTRING_H_INCLUDED */\n"},
    {"StringHasNoGuardOfItsOwn", "", "QLstring.h", 1, "", std::nullopt},
    {"StringInclude", "", "QLstring.c", 2, "include string",
     "#include \"QLstring.h\"\n#define QLstring_CONTAINER_CHUNK_SIZE 13\n"},

    // A tagged type and a container of it.
    {"TaggedGuard", kShapes, "Shape.h", 1, "", "#ifndef Shape_H_INCLUDED\n#define Shape_H_INCLUDED\n"},
    {"TaggedGuardEnd", kShapes, "Shape.h", 99999999, "", "#endif /* !Shape_H_INCLUDED */\n"},
    {"TaggedForward", kShapes, "Shape.h", 10, "union Shape", "union Shape;\n"},
    {"TaggedOwnHeader", kShapes, "Shape.c", 10, "include files", "#include \"Shape.h\"\n"},
    {"TaggedIntInclude", kShapes, "Shape.c", 10, "include int", "#include \"00PrimInt.h\"\n"},
    {"TagStructs", kShapes, "Shape.c", 11, "struct Shape",
     "struct Circle {\n\tlong m1;\n};\nstruct Rect {\n\tlong m1;\n\tlong m2;\n};\n"},
    {"Union", kShapes, "Shape.c", 12, "union Shape", "union Shape {\n\tstruct Circle m1;\n\tstruct Rect m2;\n};\n"},
    {"NoFuncPtrsEmptyTypedefPart", kShapes, "Shape.h", 13, "funcptr Shape", ""},
    {"ContainerPriorDecl", kShapes, "Shapes.h", 9, "Shape prior declaration", "union Shape;\n"},
    {"ContainerForward", kShapes, "Shapes.h", 10, "struct Shapes", "struct Shapes;\n"},
    {"ContainerGuard", kShapes, "Shapes.h", 1, "", "#ifndef Shapes_H_INCLUDED\n#define Shapes_H_INCLUDED\n"},
    {"ContainerChunkSize", kShapes, "Shapes.c", 10, "", "#define Shapes_CONTAINER_CHUNK_SIZE 13\n"},
    {"ContainerElementInclude", kShapes, "Shapes.c", 10, "include Shape", "#include \"Shape.h\"\n"},
    {"ContainerOwnHeader", kShapes, "Shapes.c", 10, "include files", "#include \"Shapes.h\"\n"},
    {"ChunkStruct", kShapes, "Shapes.c", 12, "struct Shapes",
     "struct Shapes {\n\tstruct Shapes *next;\n\tstruct Shapes *prev;\n\tint chunk_num;            \n"
     "\tunion Shape *m1[Shapes_CONTAINER_CHUNK_SIZE];\n};\n"},
    {"IntegerElementLine", "Counts ::= * int32 ;", "Counts.c", 12, "struct Counts",
     "struct Counts {\n\tstruct Counts *next;\n\tstruct Counts *prev;\n\tint chunk_num;            \n"
     "\tlong m1[Counts_CONTAINER_CHUNK_SIZE];\n};\n"},
    {"StringElementLine", "Names ::= * string ;", "Names.c", 12, "struct Names",
     "struct Names {\n\tstruct Names *next;\n\tstruct Names *prev;\n\tint chunk_num;            \n"
     "\tstruct QLstring *m1[Names_CONTAINER_CHUNK_SIZE];\n};\n"},
    {"StringElementInclude", "Names ::= * string ;", "Names.c", 10, "include string", "#include \"QLstring.h\"\n"},
    {"ContainerOfContainer", "Rows ::= * Names ; Names ::= * string ;", "Rows.h", 9, "Names prior declaration",
     "struct Names;\n"},

    // Integer widths, field names and C types.
    {"EveryIntegerWidth",
     "W ::= \"w\" int8 {a} int16 {b} int32 {c} int64 {d} int {e} uint8 {f} uint16 {g} uint32 {h} uint64 {i} uint {j} "
     "string {k} ;",
     "W.c", 11, "struct W",
     "struct w {\n\tsigned char a;\n\tshort b;\n\tlong c;\n\tlong long d;\n\tint e;\n\tunsigned char f;\n"
     "\tunsigned short g;\n\tunsigned long h;\n\tunsigned long long i;\n\tunsigned int j;\n"
     "\tstruct QLstring *k;\n};\n"},
    // ISO C has no empty structure: an alternative without members gets one.
    {"EmptyTagStruct", "E ::= \"Nothing\" | \"Some\" int8 ;", "E.c", 11, "struct E",
     "struct Nothing {\n\tchar no_fields;\n};\nstruct Some {\n\tsigned char m1;\n};\n"},

    // Self-reference: a prior declaration of the type itself, and its own
    // header included twice.
    {"SelfPriorDecl", kExpr, "Expr.h", 9, "Expr prior declaration", "union Expr;\n"},
    {"SelfInclude", kExpr, "Expr.c", 10, "include Expr", "#include \"Expr.h\"\n"},
    {"SelfForward", kExpr, "Expr.h", 10, "union Expr", "union Expr;\n"},

    // Built-in fields get no prior declaration.
    {"NoPriorDeclForIntegers", "Counts ::= * int32 ;", "Counts.h", 9, "int32 prior declaration", std::nullopt},
    {"NoPriorDeclForStrings", "Names ::= * string ;", "Names.h", 9, "QLstring prior declaration", std::nullopt},

    // Function pointers: per-tag and common typedefs, the member, the prior
    // declaration of a user-type argument.
    {"FuncPtrTypedef", kFuncPtr, "Shape.h", 13, "funcptr Shape",
     "typedef long (*Shape_Circle_cb_funcptr )(struct GC_context *, union Shape *, struct QLstring *);\n"},
    {"FuncPtrMember", kFuncPtr, "Shape.c", 11, "struct Shape",
     "struct Circle {\n\tlong m1;\n\tShape_Circle_cb_funcptr  cb;\n};\nstruct Rect {\n\tchar no_fields;\n};\n"},
    {"FuncPtrPriorDecl", kFuncPtr, "Shape.h", 9, "Shape prior declaration", "union Shape;\n"},
    {"FuncPtrCommonToSingleAlternative",
     "Cell ::= [FuncPtr = Cell next (), FuncPtr = string name (Cell, int8)] \"C1\" ; Other ::= \"o\" ;", "Cell.h", 13,
     "funcptr Cell",
     "typedef union Cell *(*Cell_C1_next_funcptr )(struct GC_context *);\n"
     "typedef struct QLstring *(*Cell_C1_name_funcptr )(struct GC_context *, union Cell *, signed char );\n"
     "typedef union Cell *(*Cell_next_funcptr )(struct GC_context *);\n"
     "typedef struct QLstring *(*Cell_name_funcptr )(struct GC_context *, union Cell *, signed char );\n"},
    {"FuncPtrCommonToAllAlternatives",
     "T ::= [FuncPtr = int8 f (Arg)] \"A\" | [FuncPtr = int8 f (Arg)] \"B\" | [FuncPtr = int8 f (int8)] \"C\" ;"
     "U ::= [FuncPtr = int8 g ()] \"X\" | [FuncPtr = int8 g ()] \"Y\" ; Arg ::= \"arg\" ;",
     "U.h", 13, "funcptr U",
     "typedef signed char (*U_X_g_funcptr )(struct GC_context *);\n"
     "typedef signed char (*U_Y_g_funcptr )(struct GC_context *);\n"
     "typedef signed char (*U_g_funcptr )(struct GC_context *);\n"},
    {"FuncPtrArgumentPriorDecl",
     "T ::= [FuncPtr = int8 f (Arg)] \"A\" | [FuncPtr = int8 f (Arg)] \"B\" | [FuncPtr = int8 f (int8)] \"C\" ;"
     "Arg ::= \"arg\" ;",
     "T.h", 9, "Arg prior declaration", "union Arg;\n"},
    {"FuncPtrResultGetsNoPriorDecl", "T ::= [FuncPtr = Arg f ()] \"A\" ; Arg ::= \"arg\" ;", "T.h", 9,
     "Arg prior declaration", std::nullopt},

    // A field of a type named "files" keeps its include, apart from the
    // include of the owner's own header.
    {"FieldTypeNamedFiles", "Box ::= \"box\" files ; files ::= \"f\" ;", "Box.c", 10, "include files.h",
     "#include \"files.h\"\n"},
    {"OwnHeaderBesideFilesInclude", "Box ::= \"box\" files ; files ::= \"f\" ;", "Box.c", 10, "include files",
     "#include \"Box.h\"\n"},

    // Collector callbacks of a tagged type: five parts per tag.
    {"CallbackHeadNoPointers", kExpr, "Expr.c", 90010, "GCfuncNum",
     "void GCcopyNum(struct GC_context *cx, void *p);\nvoid GCcopyNum(struct GC_context *cx, void *p)\n{\n"},
    {"NoCardobjWithoutPointers", kExpr, "Expr.c", 90011, "GCfuncNum", std::nullopt},
    {"CopyBodyNoPointers", kExpr, "Expr.c", 90012, "GCfuncNum",
     "\t(void)cx, (void)p;\n}\nvoid GCmarkNum(struct GC_context *cx, void *p);\n"
     "void GCmarkNum(struct GC_context *cx, void *p)\n{\n"},
    {"NoMarkCardobjWithoutPointers", kExpr, "Expr.c", 90013, "GCfuncNum", std::nullopt},
    {"MarkBodyNoPointers", kExpr, "Expr.c", 90014, "GCfuncNum", "\t(void)cx, (void)p;\n}\n"},
    {"CopyHead", kExpr, "Expr.c", 90020, "GCfuncAdd",
     "void GCcopyAdd(struct GC_context *cx, void *p);\nvoid GCcopyAdd(struct GC_context *cx, void *p)\n{\n"},
    {"CopyCardobj", kExpr, "Expr.c", 90021, "GCfuncAdd", "\tstruct Add *cardobj = (struct Add *)p;\n"},
    {"CopyBody", kExpr, "Expr.c", 90022, "GCfuncAdd",
     "\t(void)cx, (void)p;\n\tGC_copy(cx, (void **)&cardobj->m1);\n\tGC_copy(cx, (void **)&cardobj->m2);\n}\n"
     "void GCmarkAdd(struct GC_context *cx, void *p);\nvoid GCmarkAdd(struct GC_context *cx, void *p)\n{\n"},
    {"MarkCardobj", kExpr, "Expr.c", 90023, "GCfuncAdd", "\tstruct Add *cardobj = (struct Add *)p;\n"},
    {"MarkBody", kExpr, "Expr.c", 90024, "GCfuncAdd",
     "\t(void)cx, (void)p;\n\tGC_mark(cx, (void *)cardobj->m1);\n\tGC_mark(cx, (void *)cardobj->m2);\n}\n"},
    {"StringAndIntegerFields", "R ::= \"r\" int8 {n} string {s} uint64 {u} R {next} ;", "R.c", 90012, "GCfuncr",
     "\t(void)cx, (void)p;\n\tGC_copy(cx, (void **)&cardobj->s);\n\tGC_copy(cx, (void **)&cardobj->next);\n}\n"
     "void GCmarkr(struct GC_context *cx, void *p);\nvoid GCmarkr(struct GC_context *cx, void *p)\n{\n"},
    {"IntegerFieldsOnly", "P ::= \"a\" | \"pt\" int32 int32 ;", "P.c", 90024, "GCfuncpt", "\t(void)cx, (void)p;\n}\n"},
    {"FuncPtrsAreNotVisited", kFuncPtr, "Shape.c", 90012, "GCfuncCircle",
     "\t(void)cx, (void)p;\n}\nvoid GCmarkCircle(struct GC_context *cx, void *p);\n"
     "void GCmarkCircle(struct GC_context *cx, void *p)\n{\n"},

    // Collector callbacks of containers.
    {"StringContainerCallbacks", "List ::= * string ;", "List.c", 100, "GCfuncList",
     "void GCcopyList(struct GC_context *cx, void *p);\nvoid GCcopyList(struct GC_context *cx, void *p)\n{\n"
     "\tstruct List *cardobj = (struct List *)p;\n\tint i;\n\t(void)cx, (void)p;\n"
     "\tGC_copy(cx, (void **)&cardobj->next);\n\tGC_copy(cx, (void **)&cardobj->prev);\n"
     "\tfor(i = 0; i < cardobj->chunk_num; i++)\n\t\tGC_copy(cx, (void **)&cardobj->m1[i]);\n}\n"
     "void GCmarkList(struct GC_context *cx, void *p);\nvoid GCmarkList(struct GC_context *cx, void *p)\n{\n"
     "\tstruct List *cardobj = (struct List *)p;\n\tint i;\n\t(void)cx, (void)p;\n"
     "\tGC_mark(cx, (void *)cardobj->next);\n\tGC_mark(cx, (void *)cardobj->prev);\n"
     "\tfor(i = 0; i < cardobj->chunk_num; i++)\n\t\tGC_mark(cx, (void *)cardobj->m1[i]);\n}\n"},
    {"UserTypeContainerCallbacksUseTheContainerTag", "Shapes ::= \"bag\" * Shape ; Shape ::= \"s\" ;", "Shapes.c", 100,
     "GCfuncShapes",
     "void GCcopybag(struct GC_context *cx, void *p);\nvoid GCcopybag(struct GC_context *cx, void *p)\n{\n"
     "\tstruct Shapes *cardobj = (struct Shapes *)p;\n\tint i;\n\t(void)cx, (void)p;\n"
     "\tGC_copy(cx, (void **)&cardobj->next);\n\tGC_copy(cx, (void **)&cardobj->prev);\n"
     "\tfor(i = 0; i < cardobj->chunk_num; i++)\n\t\tGC_copy(cx, (void **)&cardobj->m1[i]);\n}\n"
     "void GCmarkbag(struct GC_context *cx, void *p);\nvoid GCmarkbag(struct GC_context *cx, void *p)\n{\n"
     "\tstruct Shapes *cardobj = (struct Shapes *)p;\n\tint i;\n\t(void)cx, (void)p;\n"
     "\tGC_mark(cx, (void *)cardobj->next);\n\tGC_mark(cx, (void *)cardobj->prev);\n"
     "\tfor(i = 0; i < cardobj->chunk_num; i++)\n\t\tGC_mark(cx, (void *)cardobj->m1[i]);\n}\n"},
    // Integer elements: only the ring links, and no slot counter.
    {"IntegerContainerCallbacks", "Counts ::= * uint16 ;", "Counts.c", 100, "GCfuncCounts",
     "void GCcopyCounts(struct GC_context *cx, void *p);\nvoid GCcopyCounts(struct GC_context *cx, void *p)\n{\n"
     "\tstruct Counts *cardobj = (struct Counts *)p;\n\t(void)cx, (void)p;\n"
     "\tGC_copy(cx, (void **)&cardobj->next);\n\tGC_copy(cx, (void **)&cardobj->prev);\n}\n"
     "void GCmarkCounts(struct GC_context *cx, void *p);\nvoid GCmarkCounts(struct GC_context *cx, void *p)\n{\n"
     "\tstruct Counts *cardobj = (struct Counts *)p;\n\t(void)cx, (void)p;\n"
     "\tGC_mark(cx, (void *)cardobj->next);\n\tGC_mark(cx, (void *)cardobj->prev);\n}\n"},

    // Registration of a tag.
    {"TagPrototypes", kExpr, "GCfunc.c", 99900, "GCfuncAdd",
     "void GCcopyAdd(struct GC_context *cx, void *p);\nvoid GCmarkAdd(struct GC_context *cx, void *p);\n"},
    {"CopyEntry", kExpr, "GCfunc.c", 99925, "GCcopyfuncs[Add", "\tGCcopyAdd,\n"},
    {"MarkEntry", kExpr, "GCfunc.c", 99935, "GCmarkfuncs[Add", "\tGCmarkAdd,\n"},
    {"IntegersRegisterNothing", "", "GCfunc.c", 99900, "GCfuncint", std::nullopt},

    // Makefile pieces.
    {"MakefileObjectOfType", kExpr, "Makefile", 2, "Makefile OBJS= for Expr", "\tExpr.o \\\n"},
    {"MakefileTaggedDependency", "T ::= \"a\" int8 string | \"b\" | \"c\" T uint64 T ;", "Makefile", 102,
     "Makefile dependency for T",
     "T.o: T.c T.h 00EnumTags.h GCengine.h QLstring.h 00PrimInt.h QLstring.h T.h 00PrimInt.h T.h \n"},
    {"MakefileFieldlessDependency", "T ::= \"a\" | \"b\" ;", "Makefile", 102, "Makefile dependency for T",
     "T.o: T.c T.h 00EnumTags.h GCengine.h QLstring.h \n"},
    {"MakefileIntegerContainerDependency", "Counts ::= * int8 ;", "Makefile", 102, "Makefile dependency for Counts",
     "Counts.o: Counts.c Counts.h 00EnumTags.h GCengine.h QLstring.h 00PrimInt.h\n"},
    {"MakefileUserContainerDependency", "Shapes ::= * Shape ; Shape ::= \"s\" ;", "Makefile", 102,
     "Makefile dependency for Shapes", "Shapes.o: Shapes.c Shapes.h 00EnumTags.h GCengine.h QLstring.h Shape.h\n"},
    {"MakefileFuncPtrsAddNothing", kFuncPtr, "Makefile", 102, "Makefile dependency for Shape",
     "Shape.o: Shape.c Shape.h 00EnumTags.h GCengine.h QLstring.h 00PrimInt.h \n"},
};

// Each test instance takes one PartCase row as its parameter; the fixture adds nothing to
// TestWithParam.
class DeclarationPart : public ::testing::TestWithParam<PartCase> {};

// Every row compiles its own definitions into a fresh Emitted, so rows share no state. Rows with
// empty definitions still have parts to check, because emitDefinitions runs the emitters over the
// built-in integer and string types before the user's types.
TEST_P(DeclarationPart, HasItsText) {
  const PartCase& c = GetParam();
  // The Makefile rows show how a dependency line is built: the type's own files, then one header
  // per field in field order, with repeats kept. For example, T's fields int8 string and T uint64
  // T add 00PrimInt.h QLstring.h T.h 00PrimInt.h T.h. Tagged lines end with a space, while
  // container lines end with the element's header.
  testing::expectPart(emitDefinitions(c.definitions), c);
}

// ValuesIn makes one instance per kCases row, and partCaseName supplies each instance's name
// suffix. googletest accepts only letters, digits and underscores there, and each suffix must be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Table, DeclarationPart, ::testing::ValuesIn(kCases), testing::partCaseName);

}  // namespace
}  // namespace kelvarn
