// Tests of the function formatters: prototypes, definitions, -w wrappers, calls and method keys.
#include <gtest/gtest.h>

#include "ToolkitSupport.hpp"

namespace kelvarn {
namespace {

using namespace kelvarn::testing;

struct Fixture {
  UserType foo{"Foo", {TypeDefContainer{tag("Foo"), field(primInt(true, 32), "elems"), {}}}};
};

// The length method of the container Foo: "int", one parameter (struct Foo *, x).
void declareLength(Emission& e, const TypeRef& foo, const char* bodyLine = "return 0;") {
  e.function("int", TMethodName::TMlength, foo, {}, {Param{getTypeType(foo), "x"}}, [&e, bodyLine] {
    e.line("{");
    e.indent([&] { e.line(bodyLine); });
    e.line("}");
  });
}

TEST(FunctionFormatting, PrototypeAndDefinitionParts) {
  Fixture fx;
  EXPECT_EQ(runParts([&](Emission& e) { declareLength(e, fx.foo.ref); }),
            (Parts{{R"(("Foo.h",110,"TMlength"))", "int Foo_length(struct GC_context *cx, struct Foo *x);\n"},
                   {R"(("Foo.c",5100,"TMlength"))",
                    "int\n"
                    "Foo_length(struct GC_context *cx, struct Foo *x)\n"
                    "{\n"
                    "\treturn 0;\n"
                    "}\n"}}));
}

TEST(FunctionFormatting, WeakNamingWrapsTheBodyUnderOrig) {
  Fixture fx;
  EXPECT_EQ(runParts([&](Emission& e) { declareLength(e, fx.foo.ref); }, true),
            (Parts{{R"(("Foo.h",110,"TMlength"))", "int Foo_length(struct GC_context *cx, struct Foo *x);\n"},
                   {R"(("Foo.c",5000,"TMlength"))",
                    "int Foo_length(struct GC_context *cx, struct Foo *x) __attribute__ ((weak));\n"
                    "\n"
                    "int origFoo_length(struct GC_context *cx, struct Foo *x) __attribute__ ((weak));\n"
                    "\n"},
                   {R"(("Foo.c",5100,"TMlength"))",
                    "int\n"
                    "Foo_length(struct GC_context *cx, struct Foo *x)\n"
                    "{\n"
                    "\treturn origFoo_length(cx, x);\n"
                    "}\n"
                    "\n"
                    "int\n"
                    "origFoo_length(struct GC_context *cx, struct Foo *x)\n"
                    "{\n"
                    "\treturn 0;\n"
                    "}\n"}}));
}

// ISO C has no "return <expression>;" in a function returning void.
TEST(FunctionFormatting, WeakWrapperOfAVoidFunctionOnlyCalls) {
  const TypeRef foo = TypeName{"Foo", nullptr};
  const auto parts = runParts(
      [&](Emission& e) {
        e.function("void", TMethodName::TMremoveall, foo, {}, {Param{"struct Foo *", "base"}}, [&] { e.line("{}"); });
      },
      true);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].second,
            "void\nFoo_removeall(struct GC_context *cx, struct Foo *base)\n{\n\torigFoo_removeall(cx, base);\n}\n\n"
            "void\norigFoo_removeall(struct GC_context *cx, struct Foo *base)\n{}\n");
}

TEST(FunctionFormatting, EmptyParameterListsAndReturnTypeAsWritten) {
  const TypeRef foo = TypeName{"Foo", nullptr};
  auto parts = runParts([&](Emission& e) {
    e.function("union Foo *", TMethodName::TMnew, foo, {}, {}, [&] { e.line("{}"); });
    e.filepart({"Foo.c", 1, "call"}, [&] { e.line("x = $call$;", {{"call", e.call(TMethodName::TMnew, foo, {})}}); });
  });
  EXPECT_EQ(parts, (Parts{{R"(("Foo.h",110,"TMnew"))", "union Foo * Foo_new(struct GC_context *cx);\n"},
                          {R"(("Foo.c",1,"call"))", "x = Foo_new(cx);\n"},
                          {R"(("Foo.c",5100,"TMnew"))", "union Foo *\nFoo_new(struct GC_context *cx)\n{}\n"}}));
}

TEST(FunctionFormatting, CallsPassCxFirstOnTheCurrentLine) {
  Fixture fx;
  EXPECT_EQ(render([&](Emission& e) {
              e.line("n = ");
              e.append(e.call(TMethodName::TMget, getType(field(fx.foo.ref, "f")), {"Bar", "m1"}, {"x", "3"}));
              e.append(";");
            }),
            "n = Foo_get_Bar_m1(cx, x, 3);");
}

TEST(FunctionFormatting, MethodKeys) {
  Fixture fx;
  struct Row {
    FunctionNameParts name;
    const char* key;
  };
  const Row rows[] = {
      {{TMethodName::TMadd, fx.foo.ref, {}}, "TMadd"},
      {{TMethodName::TMshow, primInt(true, 16), {}}, "TMshowint16"},
      {{TMethodName::TMshow, primInt(false, 0), {}}, "TMshowuint"},
      {{TMethodName::TMshow, TypePrimString{}, {}}, "TMshow"},
      {{TMethodName::TMtlvdecode, primInt(false, 32), {"big"}}, "TMtlvdecodeuint32big"},
      {{TMethodName::TMget, fx.foo.ref, {"a", "bc"}}, "TMgetabc"},
      {{TMethodName::TMget, fx.foo.ref, {"ab", "c"}}, "TMgetabc"},
  };
  for (const auto& r : rows) EXPECT_EQ(methodKey(r.name), r.key);
}

TEST(FunctionFormatting, RepeatedDeclarationsKeepTheFirst) {
  Fixture fx;
  auto parts = runParts([&](Emission& e) {
    declareLength(e, fx.foo.ref, "return 1;");
    declareLength(e, fx.foo.ref, "return 2;");
    // Suffixes with the same concatenation share one key.
    for (auto suffix : {std::vector<std::string>{"a", "bc"}, std::vector<std::string>{"ab", "c"}})
      e.function("void", TMethodName::TMget, fx.foo.ref, suffix, {}, [&] { e.line("{}"); });
  });
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], (std::pair<std::string, std::string>{R"(("Foo.h",110,"TMgetabc"))",
                                                           "void Foo_get_a_bc(struct GC_context *cx);\n"}));
  EXPECT_EQ(parts[3].first, R"(("Foo.c",5100,"TMlength"))");
  EXPECT_NE(parts[3].second.find("return 1;"), std::string::npos);
  EXPECT_EQ(parts[3].second.find("return 2;"), std::string::npos);
}

TEST(FunctionFormatting, IntegerMethodsShareThePrimIntFilesInKeyOrder) {
  auto parts = runParts([&](Emission& e) {
    for (bool isSigned : {true, false})
      for (int bits : {0, 64, 32, 16, 8})
        e.function("void", TMethodName::TMshow, primInt(isSigned, bits), {}, {}, [] {});
  });
  std::vector<std::string> keys;
  for (const auto& p : parts) keys.push_back(p.first);
  const std::vector<std::string> order = {"int",  "int16",  "int32",  "int64",  "int8",
                                          "uint", "uint16", "uint32", "uint64", "uint8"};
  std::vector<std::string> expected;
  for (const char* file : {"00PrimInt.h\",110", "00PrimInt.c\",5100"})
    for (const auto& n : order) expected.push_back(std::string("(\"") + file + ",\"TMshow" + n + "\")");
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace kelvarn
