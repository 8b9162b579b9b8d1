// Golden checks of the container operations: each row is a small definition
// file and one part with the text it must hold (or no such part at all).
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
const char* kCounts = "Counts ::= * int32 ;";
const char* kNames = "Names ::= \"nameList\" * string ;";
const char* kNamed = "% FunctionNaming = {Type}{Method} ;\nShapes ::= * Shape ; Shape ::= \"s\" ;";

const PartCase kCases[] = {
    // foreach: the callback typedef keeps the type's name, then the function.
    {"ForeachTypedef", kShapes, "Shapes.h", slot::kCallbackTypedef, "typedef Shapes_foreach_func_t"},
    {"ForeachTypedefOfIntegers", kCounts, "Counts.h", slot::kCallbackTypedef, "typedef Counts_foreach_func_t"},
    {"ForeachPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMforeach"},
    {"Foreach", kShapes, "Shapes.c", slot::kDefinition, "TMforeach"},

    // add: four link barriers always, the element barrier for pointers only.
    {"AddPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMadd"},
    {"AddOfUserType", kShapes, "Shapes.c", slot::kDefinition, "TMadd"},
    {"AddOfIntegers", kCounts, "Counts.c", slot::kDefinition, "TMadd"},
    {"AddOfStringsNamedContainerTag", kNames, "Names.c", slot::kDefinition, "TMadd"},

    {"Addlist", kShapes, "Shapes.c", slot::kDefinition, "TMaddlist"},

    // remove: only the first equal element goes; it returns at once.
    {"Remove", kShapes, "Shapes.c", slot::kDefinition, "TMremove"},
    {"RemovePrototypeOfIntegers", kCounts, "Counts.h", slot::kPrototype, "TMremove"},

    {"Removeall", kShapes, "Shapes.c", slot::kDefinition, "TMremoveall"},

    {"LengthPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMlength"},
    {"Length", kShapes, "Shapes.c", slot::kDefinition, "TMlength"},

    // A naming pattern renames the functions and the calls between them, not
    // the callback typedef.
    {"NamedForeachTypedef", kNamed, "Shapes.h", slot::kCallbackTypedef, "typedef Shapes_foreach_func_t"},
    {"NamedForeachPrototype", kNamed, "Shapes.h", slot::kPrototype, "TMforeach"},
    {"NamedAddlistCallsNamedAdd", kNamed, "Shapes.c", slot::kDefinition, "TMaddlist"},

    // Only containers get these methods.
    {"TaggedGetsNoAdd", kShapes, "Shape.c", slot::kDefinition, "TMadd"},
    {"TaggedGetsNoLength", kShapes, "Shape.h", slot::kPrototype, "TMlength"},
    // (The key of the foreach callback's typedef holds apply's callback types
    // in a tagged type's header.)
    {"TaggedGetsNoForeach", kShapes, "Shape.c", slot::kDefinition, "TMforeach"},
    {"IntegerGetsNoAdd", kShapes, "00PrimInt.c", slot::kDefinition, "TMaddint32"},
    {"IntegerGetsNoRemoveall", kShapes, "00PrimInt.c", slot::kDefinition, "TMremoveallint"},
    {"StringGetsNoAdd", kShapes, "QLstring.c", slot::kDefinition, "TMadd"},
    {"StringGetsNoForeach", kShapes, "QLstring.c", slot::kDefinition, "TMforeach"},

    // With weak naming the definition forwards to "orig" + the name, which
    // holds the body, and both are declared weak.
    {"WeakDefinitionWrapsTheBody", kCounts, "Counts.c", slot::kDefinition, "TMlength", true},
    {"WeakDeclarations", kCounts, "Counts.c", slot::kWeakDeclarations, "TMlength", true},
};

TEST_P(MethodPart, HasItsText) {
  const PartCase& c = GetParam();
  testing::expectPart(testing::methodGoldens, emitAccess(c.definitions, c.weak), c);
}

INSTANTIATE_TEST_SUITE_P(Container, MethodPart, testing::methodGoldens.rows(kCases), testing::partCaseName);

TEST(ContainerNaming, AddCallsNewUnderThePattern) {
  const auto add = emitAccess(kNamed).part("Shapes.c", slot::kDefinition, "TMadd");
  ASSERT_TRUE(add);
  EXPECT_EQ(add->rfind("void\nShapesAdd(struct GC_context *cx, struct Shapes *base, union Shape *x)\n", 0), 0u) << *add;
  EXPECT_NE(add->find("\n\t\tn = ShapesNew(cx);\n"), std::string::npos) << *add;
}

}  // namespace
}  // namespace kelvarn
