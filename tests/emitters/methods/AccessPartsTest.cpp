// Golden checks of the element and field accessors: container get and set
// by index, the per-alternative and common getters and setters of a tagged
// type with their write barriers, and gettag.
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
#include "tests/emitters/methods/ContTestSupport.hpp"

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
    {"ContainerGetPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMget"},
    {"ContainerGet", kShapes, "Shapes.c", slot::kDefinition, "TMget"},
    {"ContainerGetOfIntegers", kCounts, "Counts.c", slot::kDefinition, "TMget"},

    // Container set: the barrier follows the store of a collected object.
    {"ContainerSet", kShapes, "Shapes.c", slot::kDefinition, "TMset"},
    {"ContainerSetOfStrings", kNames, "Names.h", slot::kPrototype, "TMset"},
    {"ContainerSetOfIntegers", kCounts, "Counts.c", slot::kDefinition, "TMset"},
    {"ContainerGetsNoGettag", kShapes, "Shapes.c", slot::kDefinition, "TMgettag"},

    // Per-alternative getters assert the object's tag, naming themselves,
    // before they read the member.
    {"FieldGetterPrototype", kNode, "Node.h", slot::kPrototype, "TMgetLeafval"},
    {"FieldGetter", kNode, "Node.c", slot::kDefinition, "TMgetPairname"},
    {"FuncPtrGetter", kNode, "Node.c", slot::kDefinition, "TMgetLeafcb"},
    // Common getters dispatch on the tag and abort on a foreign one.
    {"CommonFieldGetter", kNode, "Node.c", slot::kDefinition, "TMgetval"},
    {"CommonFuncPtrGetter", kNode, "Node.c", slot::kDefinition, "TMgetcb"},
    {"NoCommonGetterForOneSidedField", kNode, "Node.c", slot::kDefinition, "TMgetnext"},

    // Setters: barriers for fields of a user type or the string type only;
    // the per-alternative ones assert the tag first.
    {"IntegerFieldSetter", kNode, "Node.c", slot::kDefinition, "TMsetLeafval"},
    {"UserTypeFieldSetter", kNode, "Node.c", slot::kDefinition, "TMsetLeafnext"},
    {"StringFieldSetter", kNode, "Node.c", slot::kDefinition, "TMsetPairname"},
    {"FuncPtrSetter", kNode, "Node.c", slot::kDefinition, "TMsetPaircb"},
    {"CommonIntegerSetter", kNode, "Node.c", slot::kDefinition, "TMsetval"},
    {"CommonStringSetter", kLabel, "Item.c", slot::kDefinition, "TMsetlabel"},
    {"CommonFuncPtrSetter", kNode, "Node.c", slot::kDefinition, "TMsetcb"},

    // gettag: "enum Tags" before the name in the prototype, alone above it
    // in the definition.
    {"GettagPrototype", kNode, "Node.h", slot::kPrototype, "TMgettag"},
    {"Gettag", kNode, "Node.c", slot::kDefinition, "TMgettag"},

    // The source that holds the assertions includes <assert.h>.
    {"AssertInclude", kNode, "Node.c", slot::kIncludes, "include assert"},
    // The assertion names the function as the naming pattern spells it.
    {"AssertNamesPatternName", std::string("% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n") + kLabel, "Item.c",
     slot::kDefinition, "TMsetBlabel"},
    // Containers have no per-alternative accessors and need no assertion.
    {"ContainerHasNoAssertInclude", kShapes, "Shapes.c", slot::kIncludes, "include assert"},

    // Two accessors whose suffixes join to the same key: the first is kept.
    {"SameKeyFirstWins", "K ::= \"A\" int8 {bc} | \"Ab\" int16 {c} ;", "K.c", slot::kDefinition, "TMgetAbc"},

    // Built-in types get no accessors.
    {"IntegerGetsNoGet", kShapes, "00PrimInt.c", slot::kDefinition, "TMgetint32"},
    {"IntegerGetsNoSet", kShapes, "00PrimInt.h", slot::kPrototype, "TMsetuint8"},
    {"StringGetsNoGet", kShapes, "QLstring.c", slot::kDefinition, "TMget"},
    {"StringGetsNoGettag", kShapes, "QLstring.h", slot::kPrototype, "TMgettag"},

    // Under weak naming the body moves into "orig" + the name; its assertion
    // still names the function that the program called.
    {"WeakAccessorAssertsUnderItsPublicName", kNode, "Node.c", slot::kDefinition, "TMgetLeafval", true},
};

INSTANTIATE_TEST_SUITE_P(Access, MethodPart, testing::methodGoldens.rows(kCases), testing::partCaseName);

// An alternative without fields or function pointers gets no accessors, and
// with no field common to all alternatives there is no common accessor: the
// header declares the one field's getter and setter and gettag only.
TEST(AccessParts, FieldlessAlternativeAndNoCommonFields) {
  const auto out = emitAccess("E ::= \"Nothing\" | \"Some\" int8 ;");
  std::vector<std::string> accessors;
  for (const auto& key : out.subKeys("E.h", slot::kPrototype, ""))
    if ((key.starts_with("TMget") && !key.starts_with("TMgetroot")) || key.starts_with("TMset"))
      accessors.push_back(key);
  EXPECT_EQ(accessors, (std::vector<std::string>{"TMgetSomem1", "TMgettag", "TMsetSomem1"}));
}

}  // namespace
}  // namespace kelvarn
