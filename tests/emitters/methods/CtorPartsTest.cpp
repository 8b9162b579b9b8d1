// Golden checks of the constructors (new, getroot, newset), of isequal and of
// apply: each row is a small definition file and one part with the exact text
// that the generated library must hold there (or no such part at all).
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::emitAll;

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
const char* kPascal = "% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n";

using testing::PartCase;

const PartCase kCases[] = {
    // ---- new
    {"ContainerNew", kShapes, "Shapes.c", slot::kDefinition, "TMnew"},
    {"ContainerNewPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMnew"},
    {"NamedContainerAllocatesWithItsTag", "Names ::= \"nameList\" * string ;", "Names.c", slot::kDefinition, "TMnew"},
    {"TaggedNewResetsByFieldKind", kRec, "Rec.c", slot::kDefinition, "TMnewNode"},
    {"TaggedNewWithoutFields", kRec, "Rec.c", slot::kDefinition, "TMnewLeaf"},
    // Function-pointer members are set to NULL after the fields, in
    // attribute order, so that a reused chunk holds no stale pointer.
    {"TaggedNewResetsFunctionPointers", kCalls, "Calls.c", slot::kDefinition, "TMnewHook"},
    {"TaggedNewResetsFunctionPointerWithoutFields", kCalls, "Calls.c", slot::kDefinition, "TMnewBare"},
    {"TaggedNewPrototype", kShapes, "Shape.h", slot::kPrototype, "TMnewRect"},

    // ---- getroot
    {"ContainerGetroot", kShapes, "Shapes.c", slot::kDefinition, "TMgetroot"},
    {"TaggedGetroot", kRec, "Rec.c", slot::kDefinition, "TMgetrootNode"},
    {"TaggedGetrootResetsFunctionPointers", kCalls, "Calls.c", slot::kDefinition, "TMgetrootHook"},
    {"TaggedGetrootPrototype", kRec, "Rec.h", slot::kPrototype, "TMgetrootLeaf"},

    // ---- newset
    {"NewsetTakesEveryField", kRec, "Rec.c", slot::kDefinition, "TMnewsetNode"},
    // newset takes no argument for a function pointer and sets it to NULL.
    {"NewsetResetsFunctionPointers", kCalls, "Calls.c", slot::kDefinition, "TMnewsetHook"},
    {"NewsetWithoutFields", kRec, "Rec.h", slot::kPrototype, "TMnewsetLeaf"},
    {"NewsetDefaultFieldNames", kShapes, "Shape.h", slot::kPrototype, "TMnewsetRect"},
    {"ContainerHasNoNewset", kShapes, "Shapes.c", slot::kDefinition, "TMnewset"},
    {"ContainerHasNoNewsetPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMnewset"},
    // "TMnew" + "setFoo" == "TMnewset" + "Foo": new runs first and wins.
    {"NewOfSetFooShadowsNewsetOfFoo", "T ::= \"Foo\" int32 | \"setFoo\" int32 ;", "T.h", slot::kPrototype,
     "TMnewsetFoo"},
    {"FunctionNamingKeepsKey", std::string(kPascal) + kShapes, "Shape.h", slot::kPrototype, "TMnewCircle"},
    {"WeakNewsetForwardsItsArguments", kShapes, "Shape.c", slot::kDefinition, "TMnewsetCircle", true},

    // ---- isequal
    {"IntegerIsEqual", "", "00PrimInt.c", slot::kDefinition, "TMisequalint32"},
    {"IntegerIsEqualPrototype", "", "00PrimInt.h", slot::kPrototype, "TMisequaluint8"},
    {"PlainUintIsEqualPrototype", "", "00PrimInt.h", slot::kPrototype, "TMisequaluint"},
    {"StringHasNoGeneratedIsEqual", "", "QLstring.c", slot::kDefinition, "TMisequal"},
    {"StringHasNoGeneratedIsEqualPrototype", "", "QLstring.h", slot::kPrototype, "TMisequal"},
    {"TaggedIsEqual", kRec, "Rec.c", slot::kDefinition, "TMisequal"},
    {"TaggedIsEqualPrototype", kRec, "Rec.h", slot::kPrototype, "TMisequal"},
    {"ContainerIsEqual", kShapes, "Shapes.c", slot::kDefinition, "TMisequal"},
    {"TaggedIsEqualStep", kRec, "Rec.c", slot::kDefinition, "TMisequalstep"},
    {"TaggedIsEqualStepPrototype", kRec, "00Library.h", slot::kPrototype, "Rec TMisequalstep"},
    {"AlternativesWithNestedFieldsEnterTheWalk", kExpr, "Expr.c", slot::kDefinition, "TMisequalstep"},
    {"ContainerIsEqualStep", std::string(kRec) + "Recs ::= * Rec ;", "Recs.c", slot::kDefinition, "TMisequalstep"},
    {"IntegerListComparesAtOnce", "Ints ::= * int32 ;", "Ints.c", slot::kDefinition, "TMisequal"},
    {"StringListComparesAtOnce", "Strs ::= * string ;", "Strs.c", slot::kDefinition, "TMisequal"},
    {"FlatTaggedComparesFieldsAtOnce", "Pair ::= \"p\" Shapes string ;\n" + std::string(kShapes), "Pair.c",
     slot::kDefinition, "TMisequal"},

    // ---- apply
    {"ApplyCallbackTypesAndMacro", kExpr, "Expr.h", slot::kCallbackTypedef, "typedef Expr_foreach_func_t"},
    {"ApplyPrototype", kExpr, "Expr.h", slot::kPrototype, "TMapply"},
    {"ApplyDefinition", kExpr, "Expr.c", slot::kDefinition, "TMapply"},
    {"ApplyOneAlternativeWithoutFields", "Unit ::= \"One\" ;", "Unit.c", slot::kDefinition, "TMapply"},
    {"ApplyTypesOfOneAlternativeWithoutFields", "Unit ::= \"One\" ;", "Unit.h", slot::kCallbackTypedef,
     "typedef Unit_foreach_func_t"},
    {"ContainerHasNoApply", kShapes, "Shapes.c", slot::kDefinition, "TMapply"},
    // The macro names the function from the file name, not the pattern.
    // The macro keeps its name and calls apply by the name the pattern gives.
    {"ApplyMacroCallsApplyUnderThePattern", std::string(kPascal) + "Unit ::= \"One\" ;", "Unit.h",
     slot::kCallbackTypedef, "typedef Unit_foreach_func_t"},
    {"ApplyFollowsFunctionNaming", std::string(kPascal) + "Unit ::= \"One\" ;", "Unit.h", slot::kPrototype, "TMapply"},
};

// The expected text of every row.
testing::PartGoldens goldens("emitters/methods/CtorParts.parts");

class CtorPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(CtorPart, HoldsExpectedText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitAll(c.definitions, c.weak), c);
}

INSTANTIATE_TEST_SUITE_P(Methods, CtorPart, goldens.rows(kCases), testing::partCaseName);

// Calls of other generated methods follow the name pattern in force.
TEST(CtorCalls, IsEqualCallsFollowFunctionNaming) {
  const auto parts = emitAll(std::string(kPascal) + kRec + "Recs ::= * Rec ;");
  const auto tagged = parts.part("Rec.c", slot::kDefinition, "TMisequal");
  ASSERT_TRUE(tagged);
  EXPECT_NE(tagged->find("\treturn GC_walk_isequal(cx, RecIsequalStep, x, y, \"RecIsequal\");\n"), std::string::npos)
      << *tagged;
  const auto step = parts.part("Rec.c", slot::kDefinition, "TMisequalstep");
  ASSERT_TRUE(step);
  EXPECT_NE(step->find("\nRecIsequalStep(struct GC_context *cx, struct GC_walker *kv_walk"), std::string::npos)
      << *step;
  EXPECT_NE(step->find("GC_walk_last(cx, kv_walk, kv_frame, RecIsequalStep, "), std::string::npos) << *step;
  // The string type's functions keep their names: its fixed source defines them.
  EXPECT_NE(step->find("\t\tif (!QLstring_isequal(cx, x->m1.s, y->m1.s)) return 0;\n"), std::string::npos) << *step;
  const auto container = parts.part("Recs.c", slot::kDefinition, "TMisequalstep");
  ASSERT_TRUE(container);
  EXPECT_NE(container->find("if (left != RecsLength(cx, n)) return 0;\n"), std::string::npos) << *container;
  EXPECT_NE(container->find("GC_walk_call(cx, kv_walk, kv_frame, RecIsequalStep, "), std::string::npos) << *container;
}

// Integer and string types get no constructor and no apply; every integer
// type gets its own isequal.
TEST(CtorCalls, BuiltinTypesGetNoConstructorsOrApply) {
  const auto parts = emitAll("");
  for (const char* file : {"00PrimInt.c", "QLstring.c"})
    for (const char* method : {"TMnew", "TMgetroot", "TMapply"})
      EXPECT_TRUE(parts.subKeys(file, slot::kDefinition, method).empty()) << file << " " << method;
  EXPECT_EQ(parts.subKeys("00PrimInt.c", slot::kDefinition, "TMisequal"),
            (std::vector<std::string>{"TMisequalint", "TMisequalint16", "TMisequalint32", "TMisequalint64",
                                      "TMisequalint8", "TMisequaluint", "TMisequaluint16", "TMisequaluint32",
                                      "TMisequaluint64", "TMisequaluint8"}));
}

// A tagged type writes one function per alternative and method, each
// allocating its own alternative's structure.
TEST(CtorCalls, OneConstructorPerAlternative) {
  const auto parts = emitAll(kShapes);
  EXPECT_EQ(parts.subKeys("Shape.c", slot::kDefinition, "TMnew"),
            (std::vector<std::string>{"TMnewCircle", "TMnewRect", "TMnewsetCircle", "TMnewsetRect"}));
  EXPECT_EQ(parts.subKeys("Shape.c", slot::kDefinition, "TMgetroot"),
            (std::vector<std::string>{"TMgetrootCircle", "TMgetrootRect"}));
  const auto rect = parts.part("Shape.c", slot::kDefinition, "TMgetrootRect");
  ASSERT_TRUE(rect);
  EXPECT_NE(rect->find("GC_alloc_permanent(cx, (int)Rect, sizeof(struct Rect));"), std::string::npos) << *rect;
}

}  // namespace
}  // namespace kelvarn
