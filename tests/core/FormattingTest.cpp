// Tests of the function formatters: prototypes, definitions, -w wrappers, calls and method keys; the
// expected texts of the table stand in FormattingParts.parts.
#include <gtest/gtest.h>

#include "ToolkitSupport.hpp"
#include "support/PartCase.hpp"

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

// A row: what an action writes through the formatters, plainly or under -w;
// its text is every part the emission keeps, each behind its key as kelvarn
// prints it.
struct FormattingCase {
  const char* name;
  void (*action)(Emission& e);
  bool weak = false;
};

std::ostream& operator<<(std::ostream& os, const FormattingCase& c) { return os << c.name; }

const TypeRef& foo() {
  static const Fixture fx;
  return fx.foo.ref;
}

const FormattingCase kCases[] = {
    // A prototype in the header, the definition in the source.
    {"PrototypeAndDefinitionParts", [](Emission& e) { declareLength(e, foo()); }},
    // Under -w both names are declared weak and the public one calls "orig"
    // + its name, which holds the body.
    {"WeakNamingWrapsTheBodyUnderOrig", [](Emission& e) { declareLength(e, foo()); }, true},
    // ISO C has no "return <expression>;" in a function returning void.
    {"WeakWrapperOfAVoidFunctionOnlyCalls",
     [](Emission& e) {
       e.function("void", TMethodName::TMremoveall, TypeName{"Foo", nullptr}, {}, {Param{"struct Foo *", "base"}},
                  [&] { e.line("{}"); });
     },
     true},
    {"EmptyParameterListsAndReturnTypeAsWritten",
     [](Emission& e) {
       const TypeRef type = TypeName{"Foo", nullptr};
       e.function("union Foo *", TMethodName::TMnew, type, {}, {}, [&] { e.line("{}"); });
       e.filepart({"Foo.c", 1, "call"}, [&] {
         e.line("x = $call$;", {{"call", e.call(TMethodName::TMnew, type, {})}});
       });
     }},
};

// The expected text of every row.
PartGoldens goldens("core/FormattingParts.parts");

class FunctionFormattingPart : public ::testing::TestWithParam<FormattingCase> {};

TEST_P(FunctionFormattingPart, HasItsText) {
  const FormattingCase& c = GetParam();
  std::string text;
  for (const auto& [key, part] : runParts(c.action, c.weak)) text += "/* " + key + " */\n" + part;
  goldens.check(c.name, text);
}

INSTANTIATE_TEST_SUITE_P(Formatters, FunctionFormattingPart, goldens.rows(kCases), partCaseName);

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
