// Golden checks of the element and field accessors: container get and set
// by index, the per-alternative and common getters and setters of a tagged
// type with their write barriers, and gettag.
#include <gtest/gtest.h>

#include "methods_cont/ContTestSupport.hpp"

namespace kelvarn {
namespace {

using testing::emitAccess;
using testing::MethodPart;
using testing::PartCase;

const char* kShapes =
    "Shape ::= \"Circle\" int32 | \"Rect\" int32 int32 ;\n"
    "Shapes ::= * Shape ;\n";
const char* kCounts = "Counts ::= * uint8 ;";
const char* kNames = "Names ::= * string ;";
// Two alternatives sharing an integer field and a function pointer; the
// other fields are a user type and a string.
const char* kNode =
    "Node ::= [FuncPtr = int32 cb (Node, string)] \"Leaf\" int32 {val} Node {next}\n"
    "       | [FuncPtr = int32 cb (Node, string)] \"Pair\" int32 {val} string {name} ;";
const char* kLabel = "Item ::= \"A\" string {label} | \"B\" int8 string {label} ;";

const PartCase kCases[] = {
    // Container get: NULL out of range; an integer element gives 0 there.
    {"ContainerGetPrototype", kShapes, "Shapes.h", 110, "TMget",
     "union Shape * Shapes_get(struct GC_context *cx, struct Shapes *x, int n);\n"},
    {"ContainerGet", kShapes, "Shapes.c", 5100, "TMget",
     "union Shape *\nShapes_get(struct GC_context *cx, struct Shapes *x, int n)\n"
     "{\n"
     "\tstruct Shapes *t = x;\n"
     "\tint m = n;\n"
     "\tif(n < 0) return NULL;\n"
     "\twhile(m >= t->chunk_num) {\n"
     "\t\tm -= t->chunk_num;\n"
     "\t\tt = t->next;\n"
     "\t\tif(t == x) return NULL;\n"
     "\t}\n"
     "\t(void)cx;\n"
     "\treturn t->m1[m];\n"
     "}\n"},
    {"ContainerGetOfIntegers", kCounts, "Counts.c", 5100, "TMget",
     "unsigned char \nCounts_get(struct GC_context *cx, struct Counts *x, int n)\n"
     "{\n"
     "\tstruct Counts *t = x;\n"
     "\tint m = n;\n"
     "\tif(n < 0) return 0;\n"
     "\twhile(m >= t->chunk_num) {\n"
     "\t\tm -= t->chunk_num;\n"
     "\t\tt = t->next;\n"
     "\t\tif(t == x) return 0;\n"
     "\t}\n"
     "\t(void)cx;\n"
     "\treturn t->m1[m];\n"
     "}\n"},

    // Container set: the barrier follows the store of a collected object.
    {"ContainerSet", kShapes, "Shapes.c", 5100, "TMset",
     "void\nShapes_set(struct GC_context *cx, struct Shapes *x, int n, union Shape *arg)\n"
     "{\n"
     "\tstruct Shapes *t = x;\n"
     "\tint m = n;\n"
     "\tif(n < 0) return;\n"
     "\twhile(m >= t->chunk_num) {\n"
     "\t\tm -= t->chunk_num;\n"
     "\t\tt = t->next;\n"
     "\t\tif(t == x) return;\n"
     "\t}\n"
     "\tt->m1[m] = arg;\n"
     "\tGC_add_card(cx, t, arg);\n"
     "\treturn;\n"
     "}\n"},
    {"ContainerSetOfStrings", kNames, "Names.h", 110, "TMset",
     "void Names_set(struct GC_context *cx, struct Names *x, int n, struct QLstring *arg);\n"},
    {"ContainerSetOfIntegers", kCounts, "Counts.c", 5100, "TMset",
     "void\nCounts_set(struct GC_context *cx, struct Counts *x, int n, unsigned char arg)\n"
     "{\n"
     "\tstruct Counts *t = x;\n"
     "\tint m = n;\n"
     "\tif(n < 0) return;\n"
     "\twhile(m >= t->chunk_num) {\n"
     "\t\tm -= t->chunk_num;\n"
     "\t\tt = t->next;\n"
     "\t\tif(t == x) return;\n"
     "\t}\n"
     "\t(void)cx;\n"
     "\tt->m1[m] = arg;\n"
     "\treturn;\n"
     "}\n"},
    {"ContainerGetsNoGettag", kShapes, "Shapes.c", 5100, "TMgettag", std::nullopt},

    // Per-alternative getters assert the object's tag, naming themselves,
    // before they read the member.
    {"FieldGetterPrototype", kNode, "Node.h", 110, "TMgetLeafval",
     "long  Node_get_Leaf_val(struct GC_context *cx, union Node *x);\n"},
    {"FieldGetter", kNode, "Node.c", 5100, "TMgetPairname",
     "struct QLstring *\nNode_get_Pair_name(struct GC_context *cx, union Node *x)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tassert(GETTAG(x) == Pair && \"Node_get_Pair_name: object of another alternative\");\n"
     "\treturn x->m2.name;\n"
     "}\n"},
    {"FuncPtrGetter", kNode, "Node.c", 5100, "TMgetLeafcb",
     "Node_Leaf_cb_funcptr \nNode_get_Leaf_cb(struct GC_context *cx, union Node *x)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tassert(GETTAG(x) == Leaf && \"Node_get_Leaf_cb: object of another alternative\");\n"
     "\treturn x->m1.cb;\n"
     "}\n"},
    // Common getters dispatch on the tag and abort on a foreign one.
    {"CommonFieldGetter", kNode, "Node.c", 5100, "TMgetval",
     "long \nNode_get_val(struct GC_context *cx, union Node *x)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase Leaf:\n"
     "\t\treturn x->m1.val;\n"
     "\tcase Pair:\n"
     "\t\treturn x->m2.val;\n"
     "\tdefault:\n"
     "\t\tabort();\n"
     "\t}\n"
     "}\n"},
    {"CommonFuncPtrGetter", kNode, "Node.c", 5100, "TMgetcb",
     "Node_cb_funcptr \nNode_get_cb(struct GC_context *cx, union Node *x)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase Leaf:\n"
     "\t\treturn x->m1.cb;\n"
     "\tcase Pair:\n"
     "\t\treturn x->m2.cb;\n"
     "\tdefault:\n"
     "\t\tabort();\n"
     "\t}\n"
     "}\n"},
    {"NoCommonGetterForOneSidedField", kNode, "Node.c", 5100, "TMgetnext", std::nullopt},

    // Setters: barriers for fields of a user type or the string type only;
    // the per-alternative ones assert the tag first.
    {"IntegerFieldSetter", kNode, "Node.c", 5100, "TMsetLeafval",
     "void\nNode_set_Leaf_val(struct GC_context *cx, union Node *x, long arg)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tassert(GETTAG(x) == Leaf && \"Node_set_Leaf_val: object of another alternative\");\n"
     "\tx->m1.val = arg;\n"
     "}\n"},
    {"UserTypeFieldSetter", kNode, "Node.c", 5100, "TMsetLeafnext",
     "void\nNode_set_Leaf_next(struct GC_context *cx, union Node *x, union Node *arg)\n"
     "{\n"
     "\tassert(GETTAG(x) == Leaf && \"Node_set_Leaf_next: object of another alternative\");\n"
     "\tx->m1.next = arg;\n"
     "\tGC_add_card(cx, x, arg);\n"
     "}\n"},
    {"StringFieldSetter", kNode, "Node.c", 5100, "TMsetPairname",
     "void\nNode_set_Pair_name(struct GC_context *cx, union Node *x, struct QLstring *arg)\n"
     "{\n"
     "\tassert(GETTAG(x) == Pair && \"Node_set_Pair_name: object of another alternative\");\n"
     "\tx->m2.name = arg;\n"
     "\tGC_add_card(cx, x, arg);\n"
     "}\n"},
    {"FuncPtrSetter", kNode, "Node.c", 5100, "TMsetPaircb",
     "void\nNode_set_Pair_cb(struct GC_context *cx, union Node *x, Node_Pair_cb_funcptr arg)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tassert(GETTAG(x) == Pair && \"Node_set_Pair_cb: object of another alternative\");\n"
     "\tx->m2.cb = arg;\n"
     "}\n"},
    {"CommonIntegerSetter", kNode, "Node.c", 5100, "TMsetval",
     "void\nNode_set_val(struct GC_context *cx, union Node *x, long arg)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase Leaf:\n"
     "\t\tx->m1.val = arg;\n"
     "\t\tbreak;\n"
     "\tcase Pair:\n"
     "\t\tx->m2.val = arg;\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tabort();\n"
     "\t}\n"
     "}\n"},
    {"CommonStringSetter", kLabel, "Item.c", 5100, "TMsetlabel",
     "void\nItem_set_label(struct GC_context *cx, union Item *x, struct QLstring *arg)\n"
     "{\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase A:\n"
     "\t\tx->m1.label = arg;\n"
     "\t\tGC_add_card(cx, x, arg);\n"
     "\t\tbreak;\n"
     "\tcase B:\n"
     "\t\tx->m2.label = arg;\n"
     "\t\tGC_add_card(cx, x, arg);\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tabort();\n"
     "\t}\n"
     "}\n"},
    {"CommonFuncPtrSetter", kNode, "Node.c", 5100, "TMsetcb",
     "void\nNode_set_cb(struct GC_context *cx, union Node *x, Node_cb_funcptr arg)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase Leaf:\n"
     "\t\tx->m1.cb = arg;\n"
     "\t\tbreak;\n"
     "\tcase Pair:\n"
     "\t\tx->m2.cb = arg;\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tabort();\n"
     "\t}\n"
     "}\n"},

    // gettag: "enum Tags" before the name in the prototype, alone above it
    // in the definition.
    {"GettagPrototype", kNode, "Node.h", 110, "TMgettag",
     "enum Tags Node_gettag(struct GC_context *cx, union Node *x);\n"},
    {"Gettag", kNode, "Node.c", 5100, "TMgettag",
     "enum Tags\nNode_gettag(struct GC_context *cx, union Node *x)\n"
     "{\n"
     "\t(void)cx;\n"
     "\treturn GETTAG(x);\n"
     "}\n"},

    // The source that holds the assertions includes <assert.h>.
    {"AssertInclude", kNode, "Node.c", 2, "include assert", "#include <assert.h>\n"},
    // The assertion names the function as the naming pattern spells it.
    {"AssertNamesPatternName", std::string("% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n") + kLabel, "Item.c",
     5100, "TMsetBlabel",
     "void\nItemSetBLabel(struct GC_context *cx, union Item *x, struct QLstring *arg)\n"
     "{\n"
     "\tassert(GETTAG(x) == B && \"ItemSetBLabel: object of another alternative\");\n"
     "\tx->m2.label = arg;\n"
     "\tGC_add_card(cx, x, arg);\n"
     "}\n"},
    // Containers have no per-alternative accessors and need no assertion.
    {"ContainerHasNoAssertInclude", kShapes, "Shapes.c", 2, "include assert", std::nullopt},

    // Two accessors whose suffixes join to the same key: the first is kept.
    {"SameKeyFirstWins", "K ::= \"A\" int8 {bc} | \"Ab\" int16 {c} ;", "K.c", 5100, "TMgetAbc",
     "signed char \nK_get_A_bc(struct GC_context *cx, union K *x)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tassert(GETTAG(x) == A && \"K_get_A_bc: object of another alternative\");\n"
     "\treturn x->m1.bc;\n"
     "}\n"},

    // Built-in types get no accessors.
    {"IntegerGetsNoGet", kShapes, "00PrimInt.c", 5100, "TMgetint32", std::nullopt},
    {"IntegerGetsNoSet", kShapes, "00PrimInt.h", 110, "TMsetuint8", std::nullopt},
    {"StringGetsNoGet", kShapes, "QLstring.c", 5100, "TMget", std::nullopt},
    {"StringGetsNoGettag", kShapes, "QLstring.h", 110, "TMgettag", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Access, MethodPart, ::testing::ValuesIn(kCases), testing::partCaseName);

// An alternative without fields or function pointers gets no accessors, and
// with no field common to all alternatives there is no common accessor: the
// header declares the one field's getter and setter and gettag only.
TEST(AccessParts, FieldlessAlternativeAndNoCommonFields) {
  const auto out = emitAccess("E ::= \"Nothing\" | \"Some\" int8 ;");
  std::vector<std::string> prototypes;
  for (const auto& k : out.keys("E.h"))
    if (k.rfind("110 ", 0) == 0) prototypes.push_back(k);
  EXPECT_EQ(prototypes, (std::vector<std::string>{"110 TMgetSomem1", "110 TMgettag", "110 TMsetSomem1"}));
}

// Under weak naming the body moves into "orig" + the name; its assertion
// still names the function that the program called.
TEST(AccessParts, WeakAccessorAssertsUnderItsPublicName) {
  const auto out = emitAccess(kNode, true);
  EXPECT_EQ(out.part("Node.c", 5100, "TMgetLeafval"),
            "long \nNode_get_Leaf_val(struct GC_context *cx, union Node *x)\n"
            "{\n"
            "\treturn origNode_get_Leaf_val(cx, x);\n"
            "}\n"
            "\n"
            "long \norigNode_get_Leaf_val(struct GC_context *cx, union Node *x)\n"
            "{\n"
            "\t(void)cx;\n"
            "\tassert(GETTAG(x) == Leaf && \"Node_get_Leaf_val: object of another alternative\");\n"
            "\treturn x->m1.val;\n"
            "}\n");
}

}  // namespace
}  // namespace kelvarn
