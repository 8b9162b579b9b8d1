// Naming patterns, their defaults, and the environment that the naming
// statements of all files build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Parser.hpp"

namespace kelvarn {
namespace {

// The first TypePrimInt member is signedness, as the parser tests render TypePrimInt True 32 as
// int32, so kUint32 is unsigned 32-bit.
const TypeRef kShape = TypeName{"Shape", nullptr};
const TypeRef kUint32 = TypePrimInt{false, 32};

// Builds a signed 32-bit field with a source position. An empty postfix adds no FieldAttrPostfix,
// which the literal placeholders then render as an empty part ("Shape_x_").
FieldSpec fieldWithPostfix(const std::string& postfix) {
  FieldSpec f{TypePrimInt{true, 32}, {}};
  if (!postfix.empty()) f.attrs.push_back(FieldAttrPostfix{postfix});
  f.attrs.push_back(FieldSourcePos{SourcePos{"types", 1, 1}});
  return f;
}

// EXPECT_EQ reports a wrong count without stopping. std::get throws std::bad_variant_access if the
// statement is of another kind, and at() throws on an empty list.
template <class S>
const S& onlyStatement(const std::vector<Stmt>& stmts) {
  EXPECT_EQ(stmts.size(), 1u);
  return std::get<S>(stmts.at(0));
}

// Wraps the pattern in a TagNaming statement, parsed as file "t", and returns its naming function.
TagNamingFn tagPattern(const std::string& pattern) {
  return onlyStatement<StmtTagNaming>(parseDefinitions("% TagNaming = " + pattern + " ;", "t")).fn;
}

// Parses the pattern as a FunctionNaming statement and applies it to the given parts.
std::string functionPattern(const std::string& pattern, const FunctionNameParts& parts) {
  const auto st = onlyStatement<StmtFunctionNaming>(parseDefinitions("% FunctionNaming = " + pattern + " ;", "t"));
  return st.naming(parts);
}

struct TagCase {
  std::string pattern;
  TypeRef type;
  std::string tag;
  std::vector<FieldSpec> fields;
  std::string name;
};

// The case of a placeholder selects the output case: "{TYPE}" gives all upper, "{Type}"
// upper-cases only the first letter, and "{type}" keeps the name as it is. A dash is written as
// "X" followed by its hexadecimal code, 2D, and that encoding follows the same case rule: "{tag}"
// on "a-b" gives "aX2Db". "{TagType}" uses the tag, or the type name when the tag is empty.
TEST(Naming, TagPatterns) {
  const std::vector<FieldSpec> xAndNone{fieldWithPostfix("x"), fieldWithPostfix("")};
  // "{_all_literal}" writes each field's postfix after an underscore, and "{AllLiteral}"
  // capitalises each postfix: "xy" and "z" give "XyZ". White space and block comments inside a
  // pattern are skipped, a line comment drops the rest of the pattern, and an empty pattern gives
  // an empty name.
  const std::vector<TagCase> cases{
      {"{TYPE}_{TAG}", kShape, "circle", {}, "SHAPE_CIRCLE"},
      {"{TYPE}_{TAG}", kShape, "rect", {}, "SHAPE_RECT"},
      {"{Type}{Tag}", kShape, "circle", {}, "ShapeCircle"},
      {"{type}{tag}", kShape, "circle", {}, "Shapecircle"},
      {"{TAG}", kShape, "a-b", {}, "AX2DB"},
      {"{Tag}", kShape, "a-b", {}, "AX2Db"},
      {"{tag}", kShape, "a-b", {}, "aX2Db"},
      {"{TagType}", kShape, "circle", {}, "Circle"},
      {"{TagType}", kShape, "", {}, "Shape"},
      {"{tagTYPE}", kShape, "", {}, "SHAPE"},
      {"{TAGtype}", kShape, "circle", {}, "CIRCLE"},
      {"{type}{_all_literal}", kShape, "", xAndNone, "Shape_x_"},
      {"{_ALL_LITERAL}", kShape, "", {fieldWithPostfix("a-b")}, "_AX2DB"},
      {"{AllLiteral}{allliteral}", kShape, "", {fieldWithPostfix("xy"), fieldWithPostfix("z")}, "XyZxyz"},
      {"{TYPE}{tag}", kUint32, "", {}, "UINT32"},
      {"{Type}", TypePrimString{}, "", {}, "QLstring"},
      {"", kShape, "circle", {}, ""},
      {"{TYPE} _ {TAG}", kShape, "circle", {}, "SHAPE_CIRCLE"},
      {"{ TYPE }{-c-}_x9", kShape, "circle", {}, "SHAPE_x9"},
      {"{TYPE}--{TAG}\n", kShape, "circle", {}, "SHAPE"},
  };
  for (const auto& c : cases) EXPECT_EQ(tagPattern(c.pattern)(c.type, c.tag, c.fields), c.name) << c.pattern;
}

// "{index}" writes the index in decimal and ignores the type argument. Each additional part is
// written in the placeholder's case: "{_ADDITIONAL_PARTS}" on "a-b" and "c" gives "_AX2DB_C", and
// "{additionalparts}" gives "aX2Dbc" with no separators.
TEST(Naming, FieldAndFunctionPatterns) {
  const auto field = onlyStatement<StmtFieldNaming>(parseDefinitions("% FieldNaming = f{index} ;", "t")).fn;
  EXPECT_EQ(field(1, "int32"), "f1");
  EXPECT_EQ(field(12, "Shape"), "f12");

  const FunctionNameParts addlist{TMethodName::TMaddlist, kShape, {}};
  const FunctionNameParts encode{TMethodName::TMtlvencode, kUint32, {"big"}};
  const FunctionNameParts dashed{TMethodName::TMget, kShape, {"a-b", "c"}};
  EXPECT_EQ(functionPattern("{Type}{Method}{AdditionalParts}", addlist), "ShapeAddlist");
  EXPECT_EQ(functionPattern("{Type}{Method}{AdditionalParts}", encode), "Uint32TlvencodeBig");
  EXPECT_EQ(functionPattern("{TYPE}_{METHOD}{_ADDITIONAL_PARTS}", dashed), "SHAPE_GET_AX2DB_C");
  EXPECT_EQ(functionPattern("x{method}{_Additional_Parts}{additionalparts}", dashed), "xget_AX2Db_CaX2Dbc");
}

// With a non-empty tag, the default tag name is the tag unchanged, dash included. With an empty
// tag, it is the type name followed by each postfix, encoded. Fields default to "m" plus the
// index, and functions to type, method and parts joined by "_", with the primitive type in lower
// case.
TEST(Naming, Defaults) {
  EXPECT_EQ(defaultTagNaming(kShape, "circle", {}), "circle");
  EXPECT_EQ(defaultTagNaming(kShape, "a-b", {}), "a-b");
  EXPECT_EQ(defaultTagNaming(TypeName{"Foo", nullptr}, "", {fieldWithPostfix("x")}), "Foox");
  EXPECT_EQ(defaultTagNaming(TypeName{"Foo", nullptr}, "", {fieldWithPostfix("")}), "Foo");
  EXPECT_EQ(defaultTagNaming(TypeName{"Foo", nullptr}, "", {fieldWithPostfix("a-b")}), "FooaX2Db");
  EXPECT_EQ(defaultFieldNaming(3, "int32"), "m3");
  EXPECT_EQ(defaultFunctionNaming({TMethodName::TMaddlist, kShape, {}}), "Shape_addlist");
  EXPECT_EQ(defaultFunctionNaming({TMethodName::TMtlvencode, kUint32, {"big"}}), "uint32_tlvencode_big");
  // Parts are written in their lower-case form: a character that is not an
  // identifier's is encoded, the case of the others is kept.
  EXPECT_EQ(defaultFunctionNaming({TMethodName::TMget, kShape, {"a-b", "C_d", ""}}), "Shape_get_aX2Db_C_d_");
  EXPECT_EQ(defaultFunctionNaming({TMethodName::TMshow, TypePrimString{}, {"x y"}}), "QLstring_show_xX20y");
}

// 0x0102 and 3 produce bytes 01 02 00 03, so "{type}" and "{length}" each write two bytes, high
// byte first.
TEST(Naming, TLVformatParsesAndIsNeverNeeded) {
  const auto st = onlyStatement<StmtTLVformat>(parseDefinitions("% TLVformat = {type}{length} ;", "t"));
  EXPECT_EQ(st.fn(0x0102, 3), std::string("\x01\x02\x00\x03", 4));
}

using DeclFn = void (*)(Emission&, std::string_view, const FunctionNameParts&, std::span<const Param>,
                        FunctionRef<void()>);

// The statements of two files are concatenated, file "one" first. Rules are expected newest first:
// FieldNaming b, TagNaming second, FieldNaming a, TagNaming first, then the default tag and field
// namings, six in all. The TLVformat and type definition statements add no rules. The function
// naming of file "two" is the last one, so it alone sets env.name: "{Type}{Method}" gives
// "ShapeAdd". With false, declarations go through declareFunction.
TEST(Naming, ExtractNamingsLastStatementWins) {
  std::vector<Stmt> stmts = parseDefinitions(
      "% FunctionNaming = {TYPE}{METHOD} ; % TagNaming = first{tag} ; % FieldNaming = a{index} ;"
      "Foo ::= int32 ; % TLVformat = {type} ; % TagNaming = second{tag} ;",
      "one");
  for (auto& s : parseDefinitions("% FunctionNaming = {Type}{Method} ; % FieldNaming = b{index}", "two"))
    stmts.push_back(std::move(s));

  const auto [env, rules] = extractNamings(false, stmts);
  ASSERT_EQ(rules.size(), 6u);
  // Last statement first, then the defaults.
  EXPECT_EQ(std::get<FieldNaming>(rules[0]).fn(1, ""), "b1");
  EXPECT_EQ(std::get<TagNaming>(rules[1]).fn(kShape, "t", {}), "secondt");
  EXPECT_EQ(std::get<FieldNaming>(rules[2]).fn(1, ""), "a1");
  EXPECT_EQ(std::get<TagNaming>(rules[3]).fn(kShape, "t", {}), "firstt");
  EXPECT_EQ(std::get<TagNaming>(rules[4]).fn(kShape, "", {fieldWithPostfix("x")}), "Shapex");
  EXPECT_EQ(std::get<FieldNaming>(rules.back()).fn(2, ""), "m2");
  EXPECT_EQ(env.name({TMethodName::TMadd, kShape, {}}), "ShapeAdd");
  ASSERT_NE(env.declare.target<DeclFn>(), nullptr);
  EXPECT_EQ(*env.declare.target<DeclFn>(), &declareFunction);
}

// Without naming statements, only the two default rules and the default function naming remain.
// With true, declarations go through declareWeakFunction.
TEST(Naming, ExtractNamingsDefaultsAndWeakDeclarations) {
  const auto [env, rules] = extractNamings(true, parseDefinitions("% TLVformat = {length} ;", "t"));
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(std::get<TagNaming>(rules[0]).fn(kShape, "circle", {}), "circle");
  EXPECT_EQ(std::get<FieldNaming>(rules[1]).fn(4, "x"), "m4");
  EXPECT_EQ(env.name({TMethodName::TMtlvencode, kUint32, {"big"}}), "uint32_tlvencode_big");
  ASSERT_NE(env.declare.target<DeclFn>(), nullptr);
  EXPECT_EQ(*env.declare.target<DeclFn>(), &declareWeakFunction);
}

}  // namespace
}  // namespace kelvarn
