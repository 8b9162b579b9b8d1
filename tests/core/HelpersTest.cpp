// Tests of the shared helpers: C string escaping, name parts, common fields and function pointers, prior declarations.
#include <gtest/gtest.h>

#include "ToolkitSupport.hpp"

namespace kelvarn {
namespace {

using namespace kelvarn::testing;

// From the prior-declaration test, Foo (a normal type with tag Bar) is declared as a union and Baz
// (a container) as a struct.
struct Fixture {
  UserType foo{"Foo", {TypeDefNormal{{{tag("Bar"), {}}}, {}}}};
  UserType baz{"Baz", {TypeDefContainer{tag("Baz"), field(primInt(true, 8), "elems"), {}}}};
};

TEST(WritingHelpers, TagLiteralsAreEscapedForCStrings) {
  struct Row {
    std::string literal;
    const char* text;
  };
  const Row rows[] = {
      {"circle", "circle"},
      {"", ""},
      {"a b%d,;{}'", "a b%d,;{}'"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"line\nfeed\t", "line\\012feed\\011"},
      {std::string("nul\0"
                   "7",
                   5),
       "nul\\0007"},
      {"\x01"
       "2",
       "\\0012"},
      {"\x7f\x80\xff", "\\177\\200\\377"},
      {"?"
       "?=?"
       "?/?"
       "?(",
       "?\\?=?\\?/?\\?("},
      {"??", "??"},
      {"a??b?", "a??b?"},
      {"??"
       "?-",
       "??\\?-"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.literal);
    EXPECT_EQ(cStringText(r.literal), r.text);
  }
}

TEST(NameHelpers, FunctionPointerTypesAndSuffixParts) {
  Fixture fx;
  const TagSpec bar = tag("Bar");
  // Function-pointer type names join the type, tag and field names with underscores, add
  // "_funcptr" and end with a space.
  EXPECT_EQ(getFuncPtrType(fx.foo.ref, bar, "cb"), "Foo_Bar_cb_funcptr ");
  EXPECT_EQ(getCommonFuncPtrType(fx.foo.ref, "cb"), "Foo_cb_funcptr ");
  EXPECT_EQ(getTaggedFieldName(bar, field(primInt(true, 8), "m2")), (std::vector<std::string>{"Bar", "m2"}));
  EXPECT_EQ(getTaggedFieldNameForFuncPtr(bar, "cb"), (std::vector<std::string>{"Bar", "cb"}));
}

TEST(NameHelpers, FieldCountAndLastPostfix) {
  const FieldSpec i8 = field(primInt(true, 8), "a");
  const std::vector<Alternative> alts = {{tag("A"), {i8, i8}}, {tag("B"), {}}, {tag("C"), {i8, i8, i8}}};
  // The count is the sum of the fields of every alternative: 2 + 0 + 3 = 5.
  EXPECT_EQ(getFieldNum(alts), 5u);
  EXPECT_EQ(getFieldNum({}), 0u);

  EXPECT_EQ(getLastPostfix({}), "");
  // Only the last field's postfix counts. When it has none, the result is "" even though an
  // earlier field has ",".
  EXPECT_EQ(getLastPostfix({field(primInt(true, 8), "a", ","), field(primInt(true, 8), "b")}), "");
  EXPECT_EQ(getLastPostfix({field(primInt(true, 8), "a", ","), field(primInt(true, 8), "b", ")")}), ")");
}

std::vector<std::string> names(const std::vector<FieldSpec>& fs) {
  std::vector<std::string> out;
  // Each field renders as "name:type"; signed 32-bit ints show as "int32" and strings as
  // "QLstring".
  for (const auto& f : fs) out.push_back(getFieldName(f) + ":" + getTypeName(f));
  return out;
}

TEST(NameHelpers, CommonFields) {
  Fixture fx;
  const TypeRef i32 = primInt(true, 32);
  const TypeRef u32 = primInt(false, 32);
  const TypeRef s = TypePrimString{};
  using V = std::vector<std::string>;
  struct Row {
    std::vector<Alternative> alts;
    V common;
  };
  // Fields are common only when every alternative has one with the same name and type, where user
  // types match by name. The result follows the first alternative's order (p before y). A's single
  // x meeting two x fields in B yields x twice, and an empty alternative leaves nothing common.
  const Row rows[] = {
      {{}, {}},
      {{{tag("A"), {field(i32, "x"), field(s, "y")}}}, {"x:int32", "y:QLstring"}},
      {{{tag("A"), {field(i32, "x")}}, {tag("B"), {field(s, "y")}}}, {}},
      // Same name, different type: not common (signedness counts).
      {{{tag("A"), {field(i32, "x")}}, {tag("B"), {field(u32, "x")}}}, {}},
      // Names of user types compare by name.
      {{{tag("A"), {field(fx.foo.ref, "p"), field(i32, "x"), field(s, "y")}},
        {tag("B"), {field(s, "y"), field(TypeName{"Foo", nullptr}, "p")}},
        {tag("C"), {field(i32, "z"), field(s, "y"), field(fx.foo.ref, "p")}}},
       {"p:Foo", "y:QLstring"}},
      // A field is taken over once per match.
      {{{tag("A"), {field(i32, "x"), field(s, "y")}}, {tag("B"), {field(i32, "x"), field(i32, "x")}}},
       {"x:int32", "x:int32"}},
      {{{tag("A"), {field(i32, "x")}}, {tag("B"), {field(i32, "x")}}, {tag("C"), {}}}, {}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names(getCommonFields(rows[i].alts)), rows[i].common);
  }
}

TagAttrFuncPtr funcPtr(TypeRef result, std::string name, std::vector<TypeRef> args) {
  return TagAttrFuncPtr{std::move(result), std::move(name), std::move(args)};
}

std::vector<std::string> commonFuncPtrs(const std::vector<Alternative>& alts) {
  std::vector<std::string> out;
  // Records each common function pointer as "result name/argument count".
  emitCommonFuncPtr(alts, [&](const TypeRef& r, const std::string& n, const std::vector<TypeRef>& args) {
    out.push_back(getTypeName(r) + " " + n + "/" + std::to_string(args.size()));
  });
  return out;
}

TEST(FuncPtrHelpers, CommonFunctionPointers) {
  const TypeRef v = primInt(true, 0);
  const TypeRef s = TypePrimString{};
  const TagAttr cb = funcPtr(v, "cb", {s, v});
  const TagAttr pos = TagSourcePos{{"t", 1, 1}};
  using V = std::vector<std::string>;
  EXPECT_EQ(commonFuncPtrs({}), V{});
  // With one alternative, all its function pointers are common, in order, and the source position
  // attribute is skipped.
  EXPECT_EQ(commonFuncPtrs({{tag("A", {pos, cb, funcPtr(s, "other", {})}), {}}}), (V{"int cb/2", "QLstring other/0"}));
  // Other attributes such as the literal may differ; only the function pointer must be identical
  // in every alternative.
  EXPECT_EQ(commonFuncPtrs({{tag("A", {pos, cb}), {}}, {tag("B", {TagLiteral{"b"}, cb}), {}}}), V{"int cb/2"});
  // One argument type differs: not common.
  EXPECT_EQ(commonFuncPtrs({{tag("A", {cb}), {}}, {tag("B", {funcPtr(v, "cb", {s, s})}), {}}}), V{});
  // Different argument count or result type: not common.
  EXPECT_EQ(commonFuncPtrs({{tag("A", {cb}), {}}, {tag("B", {funcPtr(v, "cb", {s})}), {}}}), V{});
  EXPECT_EQ(commonFuncPtrs({{tag("A", {cb}), {}}, {tag("B", {funcPtr(s, "cb", {s, v})}), {}}}), V{});
  // An alternative lacking cb (C) makes it not common.
  EXPECT_EQ(commonFuncPtrs({{tag("A", {cb}), {}}, {tag("B", {cb}), {}}, {tag("C", {}), {}}}), V{});
}

TEST(FuncPtrHelpers, FunctionPointersOfOneTagInOrder) {
  std::vector<std::string> seen;
  auto record = [&](const TypeRef& r, const std::string& n, const std::vector<TypeRef>&) {
    seen.push_back(getTypeName(r) + " " + n);
  };
  // A tag with no function-pointer attribute calls the callback zero times.
  emitFuncPtr(tag("A", {TagLiteral{"a"}}), record);
  EXPECT_TRUE(seen.empty());
  // Only function-pointer attributes are visited, in attribute order; the TLV type between them is
  // skipped.
  emitFuncPtr(tag("A", {funcPtr(TypePrimString{}, "first", {}), TagAttrTLVType{1},
                        funcPtr(primInt(false, 8), "second", {TypePrimString{}})}),
              record);
  EXPECT_EQ(seen, (std::vector<std::string>{"QLstring first", "uint8 second"}));
}

// emitPriorDecl writes the declaration into its own part, keyed by the first type's header,
// priority 9 and the referenced name plus " prior declaration". Primitive types (int8, string) get
// no part, repeats are dropped, and a type referencing itself still gets one. The declarations are
// unindented and do not land in "x", which stays empty.
TEST(PriorDeclarations, OnePartPerReferencedUserType) {
  Fixture fx;
  EXPECT_EQ(runParts([&](Emission& e) {
              e.filepart({"Foo.h", 110, "x"}, [&] {
                e.indent([&] {
                  emitPriorDecl(e, fx.foo.ref, primInt(true, 8));
                  emitPriorDecl(e, fx.foo.ref, TypePrimString{});
                  emitPriorDecl(e, fx.foo.ref, fx.baz.ref);
                  emitPriorDecl(e, fx.foo.ref, fx.foo.ref);
                  emitPriorDecl(e, fx.foo.ref, fx.baz.ref);
                  emitPriorDecl(e, fx.baz.ref, fx.foo.ref);
                });
              });
            }),
            (Parts{{R"(("Baz.h",9,"Foo prior declaration"))", "union Foo;\n"},
                   {R"(("Foo.h",9,"Baz prior declaration"))", "struct Baz;\n"},
                   {R"(("Foo.h",9,"Foo prior declaration"))", "union Foo;\n"},
                   {R"(("Foo.h",110,"x"))", ""}}));
}

}  // namespace
}  // namespace kelvarn
