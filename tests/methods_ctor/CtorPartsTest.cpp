// Golden checks of the constructors (new, getroot, newset), of isequal and of
// apply: each row is a small definition file and one part with the exact text
// that the generated library must hold there (or no such part at all).
#include <gtest/gtest.h>

#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::emitAll;

// The same shapes as the container tests. Their fields are unnamed, so they take the names m1, m2
// by position: Rect's newset takes arg_m1 and arg_m2, and Circle's body writes x->m1.m1.
const char* kShapes =
    "Shape ::= \"Circle\" int32 | \"Rect\" int32 int32 ;\n"
    "Shapes ::= * Shape ;\n";
// Fields of every kind in one alternative, and an alternative without fields.
const char* kRec = "Rec ::= \"Node\" int16 {n} string {s} Rec {next} | \"Leaf\" ;\n";
// Union members named num and add by the tags' own field naming.
const char* kExpr = "Expr ::= [FieldNaming = num] \"Num\" int64 | [FieldNaming = add] \"Add\" Expr Expr ;\n";
// Function-pointer members beside the fields: one of their own, one common.
const char* kCalls =
    "Calls ::= [FuncPtr = int32 cb (Calls, string), FuncPtr = Calls next (Calls)] \"Hook\" int8 {n}\n"
    "        | [FuncPtr = int32 cb (Calls, string)] \"Bare\" ;\n";
// A directive alone, prefixed to definition text by the rows and tests that use it. With
// {AdditionalParts} the alternative's name follows the method, so TMnewCircle becomes
// ShapeNewCircle. Apply is renamed too, to UnitApply, while the Unit_apply_ macro keeps its name
// and only its call changes. The macro pastes its prefix before each alternative's name in order,
// so Unit_apply_(cx, u, on) passes onOne. Apply switches on GETTAG and calls an alternative's
// callback with that alternative's fields only when the pointer is not NULL.
const char* kPascal = "% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n";

using testing::PartCase;

// Rows may end with a weak flag, set only by WeakNewsetForwardsItsArguments. New and getroot set
// up an object the same way. A container becomes one empty chunk whose next and prev point to
// itself. An alternative gets 0 in integer fields and NULL in string, reference and
// function-pointer members, fields first and then the attributes' pointers. Members sit in the
// union member of the alternative's position unless FieldNaming names it, so Bare's cb is
// x->m2.cb. Newset takes one arg_ parameter per field, none for function pointers: int8 signed
// char, int16 short, int32 long, int64 long long.
const PartCase kCases[] = {
    // ---- new
    {"ContainerNew", kShapes, "Shapes.c", 5100, "TMnew",
     "struct Shapes *\n"
     "Shapes_new(struct GC_context *cx)\n"
     "{\n"
     "\tstruct Shapes *x;\n"
     "\tx = (struct Shapes *)GC_alloc_young(cx, (int)Shapes, sizeof(struct Shapes));\n"
     "\tx->next = x;\n"
     "\tx->prev = x;\n"
     "\tx->chunk_num = 0;\n"
     "\treturn x;\n"
     "}\n"},
    {"ContainerNewPrototype", kShapes, "Shapes.h", 110, "TMnew",
     "struct Shapes * Shapes_new(struct GC_context *cx);\n"},
    {"NamedContainerAllocatesWithItsTag", "Names ::= \"nameList\" * string ;", "Names.c", 5100, "TMnew",
     "struct Names *\n"
     "Names_new(struct GC_context *cx)\n"
     "{\n"
     "\tstruct Names *x;\n"
     "\tx = (struct Names *)GC_alloc_young(cx, (int)nameList, sizeof(struct Names));\n"
     "\tx->next = x;\n"
     "\tx->prev = x;\n"
     "\tx->chunk_num = 0;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedNewResetsByFieldKind", kRec, "Rec.c", 5100, "TMnewNode",
     "union Rec *\n"
     "Rec_new_Node(struct GC_context *cx)\n"
     "{\n"
     "\tunion Rec *x;\n"
     "\tx = (union Rec *)GC_alloc_young(cx, (int)Node, sizeof(struct Node));\n"
     "\tx->m1.n = 0;\n"
     "\tx->m1.s = NULL;\n"
     "\tx->m1.next = NULL;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedNewWithoutFields", kRec, "Rec.c", 5100, "TMnewLeaf",
     "union Rec *\n"
     "Rec_new_Leaf(struct GC_context *cx)\n"
     "{\n"
     "\tunion Rec *x;\n"
     "\tx = (union Rec *)GC_alloc_young(cx, (int)Leaf, sizeof(struct Leaf));\n"
     "\treturn x;\n"
     "}\n"},
    // Function-pointer members are set to NULL after the fields, in
    // attribute order, so that a reused chunk holds no stale pointer.
    {"TaggedNewResetsFunctionPointers", kCalls, "Calls.c", 5100, "TMnewHook",
     "union Calls *\n"
     "Calls_new_Hook(struct GC_context *cx)\n"
     "{\n"
     "\tunion Calls *x;\n"
     "\tx = (union Calls *)GC_alloc_young(cx, (int)Hook, sizeof(struct Hook));\n"
     "\tx->m1.n = 0;\n"
     "\tx->m1.cb = NULL;\n"
     "\tx->m1.next = NULL;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedNewResetsFunctionPointerWithoutFields", kCalls, "Calls.c", 5100, "TMnewBare",
     "union Calls *\n"
     "Calls_new_Bare(struct GC_context *cx)\n"
     "{\n"
     "\tunion Calls *x;\n"
     "\tx = (union Calls *)GC_alloc_young(cx, (int)Bare, sizeof(struct Bare));\n"
     "\tx->m2.cb = NULL;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedNewPrototype", kShapes, "Shape.h", 110, "TMnewRect",
     "union Shape * Shape_new_Rect(struct GC_context *cx);\n"},

    // ---- getroot
    {"ContainerGetroot", kShapes, "Shapes.c", 5100, "TMgetroot",
     "struct Shapes *\n"
     "Shapes_getroot(struct GC_context *cx)\n"
     "{\n"
     "\tstruct Shapes *x;\n"
     "\tx = (struct Shapes *)GC_get_singleton(cx, (int)Shapes, sizeof(struct Shapes));\n"
     "\tif (x != NULL) {\n"
     "\t\treturn x;\n"
     "\t}\n"
     "\tx = GC_alloc_permanent(cx, (int)Shapes, sizeof(struct Shapes));\n"
     "\tx->next = x;\n"
     "\tx->prev = x;\n"
     "\tx->chunk_num = 0;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedGetroot", kRec, "Rec.c", 5100, "TMgetrootNode",
     "union Rec *\n"
     "Rec_getroot_Node(struct GC_context *cx)\n"
     "{\n"
     "\tunion Rec *x;\n"
     "\tx = (union Rec *)GC_get_singleton(cx, (int)Node, sizeof(struct Node));\n"
     "\tif (x != NULL) {\n"
     "\t\treturn x;\n"
     "\t}\n"
     "\tx = GC_alloc_permanent(cx, (int)Node, sizeof(struct Node));\n"
     "\tx->m1.n = 0;\n"
     "\tx->m1.s = NULL;\n"
     "\tx->m1.next = NULL;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedGetrootResetsFunctionPointers", kCalls, "Calls.c", 5100, "TMgetrootHook",
     "union Calls *\n"
     "Calls_getroot_Hook(struct GC_context *cx)\n"
     "{\n"
     "\tunion Calls *x;\n"
     "\tx = (union Calls *)GC_get_singleton(cx, (int)Hook, sizeof(struct Hook));\n"
     "\tif (x != NULL) {\n"
     "\t\treturn x;\n"
     "\t}\n"
     "\tx = GC_alloc_permanent(cx, (int)Hook, sizeof(struct Hook));\n"
     "\tx->m1.n = 0;\n"
     "\tx->m1.cb = NULL;\n"
     "\tx->m1.next = NULL;\n"
     "\treturn x;\n"
     "}\n"},
    {"TaggedGetrootPrototype", kRec, "Rec.h", 110, "TMgetrootLeaf",
     "union Rec * Rec_getroot_Leaf(struct GC_context *cx);\n"},

    // ---- newset
    {"NewsetTakesEveryField", kRec, "Rec.c", 5100, "TMnewsetNode",
     "union Rec *\n"
     "Rec_newset_Node(struct GC_context *cx, short arg_n, struct QLstring *arg_s, union Rec *arg_next)\n"
     "{\n"
     "\tunion Rec *x;\n"
     "\tx = (union Rec *)GC_alloc_young(cx, (int)Node, sizeof(struct Node));\n"
     "\tx->m1.n = arg_n;\n"
     "\tx->m1.s = arg_s;\n"
     "\tx->m1.next = arg_next;\n"
     "\treturn x;\n"
     "}\n"},
    // newset takes no argument for a function pointer and sets it to NULL.
    {"NewsetResetsFunctionPointers", kCalls, "Calls.c", 5100, "TMnewsetHook",
     "union Calls *\n"
     "Calls_newset_Hook(struct GC_context *cx, signed char arg_n)\n"
     "{\n"
     "\tunion Calls *x;\n"
     "\tx = (union Calls *)GC_alloc_young(cx, (int)Hook, sizeof(struct Hook));\n"
     "\tx->m1.n = arg_n;\n"
     "\tx->m1.cb = NULL;\n"
     "\tx->m1.next = NULL;\n"
     "\treturn x;\n"
     "}\n"},
    {"NewsetWithoutFields", kRec, "Rec.h", 110, "TMnewsetLeaf",
     "union Rec * Rec_newset_Leaf(struct GC_context *cx);\n"},
    {"NewsetDefaultFieldNames", kShapes, "Shape.h", 110, "TMnewsetRect",
     "union Shape * Shape_newset_Rect(struct GC_context *cx, long arg_m1, long arg_m2);\n"},
    {"ContainerHasNoNewset", kShapes, "Shapes.c", 5100, "TMnewset", std::nullopt},
    {"ContainerHasNoNewsetPrototype", kShapes, "Shapes.h", 110, "TMnewset", std::nullopt},
    // "TMnew" + "setFoo" == "TMnewset" + "Foo": new runs first and wins.
    {"NewOfSetFooShadowsNewsetOfFoo", "T ::= \"Foo\" int32 | \"setFoo\" int32 ;", "T.h", 110, "TMnewsetFoo",
     "union T * T_new_setFoo(struct GC_context *cx);\n"},
    {"FunctionNamingKeepsKey", std::string(kPascal) + kShapes, "Shape.h", 110, "TMnewCircle",
     "union Shape * ShapeNewCircle(struct GC_context *cx);\n"},
    {"WeakNewsetForwardsItsArguments", kShapes, "Shape.c", 5100, "TMnewsetCircle",
     "union Shape *\n"
     "Shape_newset_Circle(struct GC_context *cx, long arg_m1)\n"
     "{\n"
     "\treturn origShape_newset_Circle(cx, arg_m1);\n"
     "}\n"
     "\n"
     "union Shape *\n"
     "origShape_newset_Circle(struct GC_context *cx, long arg_m1)\n"
     "{\n"
     "\tunion Shape *x;\n"
     "\tx = (union Shape *)GC_alloc_young(cx, (int)Circle, sizeof(struct Circle));\n"
     "\tx->m1.m1 = arg_m1;\n"
     "\treturn x;\n"
     "}\n",
     true},

    // ---- isequal
    {"IntegerIsEqual", "", "00PrimInt.c", 5100, "TMisequalint32",
     "int\n"
     "int32_isequal(struct GC_context *cx, long x, long y)\n"
     "{\n"
     "\t(void)cx;\n"
     "\treturn x == y;\n"
     "}\n"},
    {"IntegerIsEqualPrototype", "", "00PrimInt.h", 110, "TMisequaluint8",
     "int uint8_isequal(struct GC_context *cx, unsigned char x, unsigned char y);\n"},
    {"PlainUintIsEqualPrototype", "", "00PrimInt.h", 110, "TMisequaluint",
     "int uint_isequal(struct GC_context *cx, unsigned int x, unsigned int y);\n"},
    {"StringHasNoGeneratedIsEqual", "", "QLstring.c", 5100, "TMisequal", std::nullopt},
    {"StringHasNoGeneratedIsEqualPrototype", "", "QLstring.h", 110, "TMisequal", std::nullopt},
    {"TaggedIsEqual", kRec, "Rec.c", 5100, "TMisequal",
     "int\n"
     "Rec_isequal(struct GC_context *cx, union Rec *x, union Rec *y)\n"
     "{\n"
     "\tif(x == y) return 1;\n"
     "\tif(x == NULL || y == NULL) return 0;\n"
     "\tif(Rec_gettag(cx, x) != Rec_gettag(cx, y)) return 0;\n"
     "\tswitch(Rec_gettag(cx, x)){\n"
     "\t\tcase Node:\n"
     "\t\t\tif(!int16_isequal(cx, x->m1.n, y->m1.n)) return 0;\n"
     "\t\t\tif(!QLstring_isequal(cx, x->m1.s, y->m1.s)) return 0;\n"
     "\t\t\tif(!Rec_isequal(cx, x->m1.next, y->m1.next)) return 0;\n"
     "\t\t\tbreak;\n"
     "\t\tcase Leaf:\n"
     "\t\t\tbreak;\n"
     "\t\tdefault:\n"
     "\t\t\treturn 0;\n"
     "\t}\n"
     "\treturn 1;\n"
     "}\n"},
    {"TaggedIsEqualPrototype", kRec, "Rec.h", 110, "TMisequal",
     "int Rec_isequal(struct GC_context *cx, union Rec *x, union Rec *y);\n"},
    {"ContainerIsEqual", kShapes, "Shapes.c", 5100, "TMisequal",
     "int\n"
     "Shapes_isequal(struct GC_context *cx, struct Shapes *x, struct Shapes *y)\n"
     "{\n"
     "\tint xn = 0, yn = 0;\n"
     "\tstruct Shapes * m = x;\n"
     "\tstruct Shapes * n = y;\n"
     "\tif(x == y) return 1;\n"
     "\tif(x == NULL) return Shapes_length(cx, y) == 0;\n"
     "\tif(y == NULL) return Shapes_length(cx, x) == 0;\n"
     "\tif(Shapes_length(cx, x) != Shapes_length(cx, y)) return 0;\n"
     "\twhile(n->chunk_num == 0 && n->next != y) n = n->next;\n"
     "\tdo {\n"
     "\t\tfor(xn = 0; xn < m->chunk_num; xn++) {            \n"
     "\t\t\tif (!Shape_isequal(cx, m->m1[xn], n->m1[yn])) return 0;\n"
     "\t\t\tyn++;\n"
     "\t\t\tif (yn >= n->chunk_num){\n"
     "\t\t\t\tn = n->next;\n"
     "\t\t\t\tyn = 0;\n"
     "\t\t\t}\n"
     "\t\t}\n"
     "\t\tm = m->next;\n"
     "\t} while(m != x);\n"
     "\treturn 1;\n"
     "}\n"},

    // ---- apply
    {"ApplyCallbackTypesAndMacro", kExpr, "Expr.h", 90, "typedef Expr_foreach_func_t",
     "typedef void (* Num_apply_func_t)(struct GC_context *, long long );\n"
     "typedef void (* Add_apply_func_t)(struct GC_context *, union Expr *, union Expr *);\n"
     "#define Expr_apply_(cx, obj, prefix) \\\n"
     "\t(Expr_apply(cx, obj \\\n"
     "\t, prefix##Num \\\n"
     "\t, prefix##Add \\\n"
     "\t))\n"},
    {"ApplyPrototype", kExpr, "Expr.h", 110, "TMapply",
     "void Expr_apply(struct GC_context *cx, union Expr *x, Num_apply_func_t func_Num, Add_apply_func_t func_Add);\n"},
    {"ApplyDefinition", kExpr, "Expr.c", 5100, "TMapply",
     "void\n"
     "Expr_apply(struct GC_context *cx, union Expr *x, Num_apply_func_t func_Num, Add_apply_func_t func_Add)\n"
     "{\n"
     "\tswitch(GETTAG(x))\n"
     "\t{\n"
     "\t\tcase Num:\n"
     "\t\t\tif(func_Num != NULL)\n"
     "\t\t\t\t(*func_Num)(cx , x->num.m1);\n"
     "\t\t\tbreak;\n"
     "\t\tcase Add:\n"
     "\t\t\tif(func_Add != NULL)\n"
     "\t\t\t\t(*func_Add)(cx , x->add.m1, x->add.m2);\n"
     "\t\t\tbreak;\n"
     "\t}\n"
     "}\n"},
    {"ApplyOneAlternativeWithoutFields", "Unit ::= \"One\" ;", "Unit.c", 5100, "TMapply",
     "void\n"
     "Unit_apply(struct GC_context *cx, union Unit *x, One_apply_func_t func_One)\n"
     "{\n"
     "\tswitch(GETTAG(x))\n"
     "\t{\n"
     "\t\tcase One:\n"
     "\t\t\tif(func_One != NULL)\n"
     "\t\t\t\t(*func_One)(cx );\n"
     "\t\t\tbreak;\n"
     "\t}\n"
     "}\n"},
    {"ApplyTypesOfOneAlternativeWithoutFields", "Unit ::= \"One\" ;", "Unit.h", 90, "typedef Unit_foreach_func_t",
     "typedef void (* One_apply_func_t)(struct GC_context *);\n"
     "#define Unit_apply_(cx, obj, prefix) \\\n"
     "\t(Unit_apply(cx, obj \\\n"
     "\t, prefix##One \\\n"
     "\t))\n"},
    {"ContainerHasNoApply", kShapes, "Shapes.c", 5100, "TMapply", std::nullopt},
    // The macro names the function from the file name, not the pattern.
    // The macro keeps its name and calls apply by the name the pattern gives.
    {"ApplyMacroCallsApplyUnderThePattern", std::string(kPascal) + "Unit ::= \"One\" ;", "Unit.h", 90,
     "typedef Unit_foreach_func_t",
     "typedef void (* One_apply_func_t)(struct GC_context *);\n"
     "#define Unit_apply_(cx, obj, prefix) \\\n"
     "\t(UnitApply(cx, obj \\\n"
     "\t, prefix##One \\\n"
     "\t))\n"},
    {"ApplyFollowsFunctionNaming", std::string(kPascal) + "Unit ::= \"One\" ;", "Unit.h", 110, "TMapply",
     "void UnitApply(struct GC_context *cx, union Unit *x, One_apply_func_t func_One);\n"},
};

// Rows here are built by emitAll with each row's weak flag, not by the container tests'
// emitAccess.
class CtorPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(CtorPart, HoldsExpectedText) {
  const PartCase& c = GetParam();
  // c.weak is false in every row that leaves it out, and those rows expect plain bodies under the
  // unprefixed names, not forwarding wrappers.
  testing::expectPart(emitAll(c.definitions, c.weak), c);
}

// Each test is named Methods/CtorPart.HoldsExpectedText/ followed by the row's name, so row names
// must be unique.
INSTANTIATE_TEST_SUITE_P(Methods, CtorPart, ::testing::ValuesIn(kCases), testing::partCaseName);

// Calls of other generated methods follow the name pattern in force.
TEST(CtorCalls, IsEqualCallsFollowFunctionNaming) {
  // Recs follows the directive and kRec so that a container isequal is emitted too, and both
  // types' calls fall under the pattern.
  const auto parts = emitAll(std::string(kPascal) + kRec + "Recs ::= * Rec ;");
  // Tagged isequal returns 1 for the same pointer, and 0 when exactly one side is NULL or the tags
  // differ. Otherwise it compares each field of the shared alternative through its type's isequal,
  // so a fieldless alternative such as Leaf is equal by tag alone.
  const auto tagged = parts.part("Rec.c", 5100, "TMisequal");
  ASSERT_TRUE(tagged);
  // Gettag is called for both sides here and again for the switch, and each call takes the
  // pattern's name, RecGettag.
  EXPECT_NE(tagged->find("\tif(RecGettag(cx, x) != RecGettag(cx, y)) return 0;\n"), std::string::npos) << *tagged;
  // The int16 field compares through the integer type's own isequal, renamed with a capital as
  // Int16Isequal rather than int16_isequal.
  EXPECT_NE(tagged->find("\t\t\tif(!Int16Isequal(cx, x->m1.n, y->m1.n)) return 0;\n"), std::string::npos) << *tagged;
  // The string type's functions keep their names: its fixed source defines them.
  EXPECT_NE(tagged->find("\t\t\tif(!QLstring_isequal(cx, x->m1.s, y->m1.s)) return 0;\n"), std::string::npos)
      << *tagged;
  // The container isequal compares lengths before any element, so lists of unequal size return 0
  // without one element call.
  const auto container = parts.part("Recs.c", 5100, "TMisequal");
  ASSERT_TRUE(container);
  EXPECT_NE(container->find("\tif(RecsLength(cx, x) != RecsLength(cx, y)) return 0;\n"), std::string::npos);
  // The walk pairs x's chunks with a cursor n, yn over y, moving to y's next chunk when yn reaches
  // its count. Before the walk, y's cursor skips leading empty chunks: remove never unlinks base,
  // so base can be empty while later chunks hold elements. Example: x is one chunk [a, b] and y is
  // an empty base followed by [a, b]. Both lengths are 2, n moves to y's second chunk, and a, b
  // are compared pairwise.
  EXPECT_NE(container->find("\t\t\tif (!RecIsequal(cx, m->m1[xn], n->m1[yn])) return 0;\n"), std::string::npos);
}

// Integer and string types get no constructor and no apply; every integer
// type gets its own isequal.
TEST(CtorCalls, BuiltinTypesGetNoConstructorsOrApply) {
  // The 00PrimInt parts checked below come from empty definition text alone, with no user type at
  // all.
  const auto parts = emitAll("");
  // subKeys returns the section's keys that start with the given text. An empty list therefore
  // means no such method for any type or alternative, and TMnew also covers TMnewset.
  for (const char* file : {"00PrimInt.c", "QLstring.c"})
    for (const char* method : {"TMnew", "TMgetroot", "TMapply"})
      EXPECT_TRUE(parts.subKeys(file, 5100, method).empty()) << file << " " << method;
  // Every signed and unsigned width from 8 to 64 bits plus plain int and uint, ten in all, listed
  // in byte order of the key. TMisequalint sorts before TMisequalint16, since a prefix comes
  // first, and all int keys come before the uint ones.
  EXPECT_EQ(parts.subKeys("00PrimInt.c", 5100, "TMisequal"),
            (std::vector<std::string>{"TMisequalint", "TMisequalint16", "TMisequalint32", "TMisequalint64",
                                      "TMisequalint8", "TMisequaluint", "TMisequaluint16", "TMisequaluint32",
                                      "TMisequaluint64", "TMisequaluint8"}));
}

// A tagged type writes one function per alternative and method, each
// allocating its own alternative's structure.
TEST(CtorCalls, OneConstructorPerAlternative) {
  const auto parts = emitAll(kShapes);
  // The TMnew prefix also picks up the newset keys, so four keys appear: Circle and Rect, each
  // with new and newset.
  EXPECT_EQ(parts.subKeys("Shape.c", 5100, "TMnew"),
            (std::vector<std::string>{"TMnewCircle", "TMnewRect", "TMnewsetCircle", "TMnewsetRect"}));
  // Getroot has one key per alternative, and no other key starts with TMgetroot.
  EXPECT_EQ(parts.subKeys("Shape.c", 5100, "TMgetroot"),
            (std::vector<std::string>{"TMgetrootCircle", "TMgetrootRect"}));
  const auto rect = parts.part("Shape.c", 5100, "TMgetrootRect");
  ASSERT_TRUE(rect);
  // The permanent allocation names Rect's own tag and structure size, not those of Circle or of
  // the union.
  EXPECT_NE(rect->find("GC_alloc_permanent(cx, (int)Rect, sizeof(struct Rect));"), std::string::npos) << *rect;
}

}  // namespace
}  // namespace kelvarn
