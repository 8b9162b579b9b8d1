// Building the type environment from hand-built definitions: numbering, TLV
// numbers, naming rules and the resolution of references, checked through the
// -d listing of the result.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/TypeQueries.hpp"
#include "driver/Compile.hpp"
#include "frontend/BuildTypeModel.hpp"

namespace kelvarn {
namespace {

// Feeds hand-built type definitions to buildTypeEnv and checks the environment it returns, mostly
// through debugListing and through definitionsOf on the rebuilt bodies. The shared naming rules
// echo their inputs into the generated names, so each expected string shows what the tag and field
// rules were called with. The tests cover the C-style counting of TLV numbers, the attributes
// added to tags and fields, per-tag naming rules, and how type names and function pointers get
// linked to the stored definitions.
const TypeRef kInt32 = TypePrimInt{true, 32};

// Every position names file "t", which is why the listings print "t" (line, column).
SourcePos at(std::int64_t line, std::int64_t column) { return SourcePos{"t", line, column}; }
// A reference with a null second member. After buildTypeEnv, a name that found definitions prints
// with "(has 1 rhs)", and one that found none prints without it.
TypeRef named(const std::string& n) { return TypeName{n, nullptr}; }

// Rules whose results show what they were given: the tag rule the written
// type, the written tag name and the names of the fields it sees; the field
// rule its index and name.
std::vector<NamingRule> showingRules() {
  // The tag rule receives the defined type, the written literal and the fields. For a tagged
  // alternative those fields already carry generated names, so circle gives
  // "Shape.circle.f1int32", while written names are used as they stand, as in "Shape.rect.wh".
  TagNaming tag{[](const TypeRef& t, const std::string& n, const std::vector<FieldSpec>& fields) {
    std::string out = getTypeName(t) + "." + n + ".";
    for (const auto& f : fields) out += getFieldName(f);
    return out;
  }};
  // One field rule names both the tag member and each unnamed field. For the tag member it is
  // called with the alternative's index and literal ("f1circle", or "f3" for an empty literal).
  // For a field it is called with the field's index and the text that follows the index in
  // "f1int32".
  FieldNaming field{[](std::int64_t ix, const std::string& n) { return "f" + std::to_string(ix) + n; }};
  return {tag, field};
}

// Each unwritten value is the previous value plus one, starting from the given 1. A written value
// is kept, flagged true, and the count restarts from it.
TEST(CLikeEnumSequence, CountsLikeACEnumeration) {
  using Values = std::vector<std::optional<std::int64_t>>;
  struct Case {
    Values values;
    std::vector<EnumNumber> expected;
  };
  // The fourth case starts here, so its count must reach max32 + 2 in 64-bit arithmetic.
  const std::int64_t max32 = std::numeric_limits<std::int32_t>::max();
  // First case traced: unwritten gives 1, 5 is written, then 6, 2 is written, then 3. The second
  // case shows that a written value may repeat an earlier one (1) and is still taken as written.
  const Case cases[] = {
      {{std::nullopt, 5, std::nullopt, 2, std::nullopt}, {{1, false}, {5, true}, {6, false}, {2, true}, {3, false}}},
      {{std::nullopt, std::nullopt, 1}, {{1, false}, {2, false}, {1, true}}},
      // A written number that wrapped to a negative value when it was read.
      {{-1, std::nullopt}, {{-1, true}, {0, false}}},
      // Counting on past the largest 32-bit number does not wrap.
      {{max32, std::nullopt, std::nullopt}, {{max32, true}, {max32 + 1, false}, {max32 + 2, false}}},
      {{}, {}},
  };
  // The second argument is the value an unwritten first entry receives.
  for (const auto& c : cases) EXPECT_EQ(createCLikeEnumSequence(c.values, 1), c.expected);
}

TEST(BuildTypeEnv, NumbersAndNamesTheAlternativesOfATaggedType) {
  // Shape ::= [tlvtype = 7] "circle" int32 "r" | "rect" int32 {w} int32 {h}
  //         | [tlvtype = 2] | "" Shape [add ()]
  TypeDefNormal body;
  // The written TLV number 7 makes the next unwritten alternative 8. The listing keeps a written
  // number among the written attributes, but places a generated one right after TagLiteral.
  body.alternatives.push_back({TagSpec{"circle", {TagSourcePos{at(1, 11)}, TagAttrTLVType{7}}},
                               {FieldSpec{kInt32, {FieldAttrPostfix{"r"}, FieldSourcePos{at(1, 34)}}}}});
  // Written field names w and h suppress generated names, so these fields only get a FieldIx in
  // front of what was written.
  body.alternatives.push_back({TagSpec{"rect", {TagSourcePos{at(1, 46)}}},
                               {FieldSpec{kInt32, {FieldSourcePos{at(1, 53)}, FieldName{"w"}}},
                                FieldSpec{kInt32, {FieldSourcePos{at(1, 63)}, FieldName{"h"}}}}});
  // An empty literal with no fields gives the tag name "Shape.." and the member name "f3". The
  // written 2 makes the last alternative's number 3.
  body.alternatives.push_back({TagSpec{"", {TagSourcePos{at(2, 3)}, TagAttrTLVType{2}}}, {}});
  // A self reference, which the listing shows resolved to the single Shape definition.
  body.alternatives.push_back(
      {TagSpec{"", {TagSourcePos{at(2, 20)}}}, {FieldSpec{named("Shape"), {FieldSourcePos{at(2, 20)}}}}});
  // Type-level attributes are kept in the order given; the method spec lists as "add" :-> TMadd.
  body.attrs = {TypeDefSourcePos{at(1, 1)}, TypeDefMethod{"add", TMethodName::TMadd}};

  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("Shape"), body}});
  EXPECT_EQ(debugListing(*env),
            "TypeName \"Shape\"(has 1 rhs) ::=\n"
            "\tTagSpec \"Shape.circle.f1int32\"\n"
            "\t\t\tTagFieldName \"f1circle\"\n"
            "\t\t\tTagFieldIx 1\n"
            "\t\t\tTagLiteral \"circle\"\n"
            "\t\t\tTagSourcePos \"t\" (line 1, column 11)\n"
            "\t\t\tTagAttrTLVType 7\n"
            "\t\tTypePrimInt True 32\n"
            "\t\t\tFieldName \"f1int32\"\n"
            "\t\t\tFieldIx 1\n"
            "\t\t\tFieldAttrPostfix \"r\"\n"
            "\t\t\tFieldSourcePos \"t\" (line 1, column 34)\n"
            "\tTagSpec \"Shape.rect.wh\"\n"
            "\t\t\tTagFieldName \"f2rect\"\n"
            "\t\t\tTagFieldIx 2\n"
            "\t\t\tTagLiteral \"rect\"\n"
            "\t\t\tTagAttrTLVType 8\n"
            "\t\t\tTagSourcePos \"t\" (line 1, column 46)\n"
            "\t\tTypePrimInt True 32\n"
            "\t\t\tFieldIx 1\n"
            "\t\t\tFieldSourcePos \"t\" (line 1, column 53)\n"
            "\t\t\tFieldName \"w\"\n"
            "\t\tTypePrimInt True 32\n"
            "\t\t\tFieldIx 2\n"
            "\t\t\tFieldSourcePos \"t\" (line 1, column 63)\n"
            "\t\t\tFieldName \"h\"\n"
            "\tTagSpec \"Shape..\"\n"
            "\t\t\tTagFieldName \"f3\"\n"
            "\t\t\tTagFieldIx 3\n"
            "\t\t\tTagLiteral \"\"\n"
            "\t\t\tTagSourcePos \"t\" (line 2, column 3)\n"
            "\t\t\tTagAttrTLVType 2\n"
            "\tTagSpec \"Shape..f1Shape\"\n"
            "\t\t\tTagFieldName \"f4\"\n"
            "\t\t\tTagFieldIx 4\n"
            "\t\t\tTagLiteral \"\"\n"
            "\t\t\tTagAttrTLVType 3\n"
            "\t\t\tTagSourcePos \"t\" (line 2, column 20)\n"
            "\t\tTypeName \"Shape\"(has 1 rhs)\n"
            "\t\t\tFieldName \"f1Shape\"\n"
            "\t\t\tFieldIx 1\n"
            "\t\t\tFieldSourcePos \"t\" (line 2, column 20)\n"
            "\tTypeDefSourcePos \"t\" (line 1, column 1)\n"
            "\t\"add\" :-> TMadd\n"
            "\n");
}

TEST(BuildTypeEnv, RecursiveReferencesReachTheRebuiltBody) {
  TypeDefNormal body;
  body.alternatives.push_back({TagSpec{"node", {}}, {FieldSpec{named("List"), {}}}});
  body.alternatives.push_back({TagSpec{"nil", {}}, {}});
  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("List"), body}});

  const auto& rebuilt = std::get<TypeDefNormal>(env->defs[0].body.base());
  // The field type of the "node" alternative, read from the rebuilt body.
  const auto& self = definitionsOf(rebuilt.alternatives[0].second[0].type);
  ASSERT_EQ(self.size(), 1u);
  // The reference points at the body stored in the environment, not at the input body, so reads
  // through it see the generated names, as the next check shows.
  EXPECT_EQ(self[0], &env->defs[0].body);
  const auto& seen = std::get<TypeDefNormal>(self[0]->base());
  EXPECT_EQ(seen.alternatives[1].first.name, "List.nil.");
  // The defined type's own name is resolved as well.
  EXPECT_EQ(definitionsOf(env->defs[0].type).size(), 1u);
}

TEST(BuildTypeEnv, ResolvesEveryDefinitionOfANameAndLeavesUndefinedNamesEmpty) {
  TypeDefNormal first;
  first.alternatives.push_back({TagSpec{"a", {}}, {FieldSpec{named("Missing"), {}}}});
  TypeDefContainer second{TagSpec{"", {}}, FieldSpec{named("Dup"), {}}, {}};
  // Two definitions share the name Dup. buildTypeEnv links both and does not report the duplicate
  // itself.
  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("Dup"), first}, TypeDefSpec{named("Dup"), second}});

  const auto& refs = definitionsOf(env->defs[1].type);
  // A name lists every definition with that name, in input order.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0], &env->defs[0].body);
  EXPECT_EQ(refs[1], &env->defs[1].body);
  const auto& missing = std::get<TypeDefNormal>(env->defs[0].body.base()).alternatives[0].second[0].type;
  // A name with no definition gets an empty list, and show prints it without the rhs count.
  EXPECT_TRUE(definitionsOf(missing).empty());
  EXPECT_EQ(show(missing), "TypeName \"Missing\"");
}

TEST(BuildTypeEnv, OwnTagRulesNameTheTagAndItsMemberOnly) {
  TagNaming ownTag{[](const TypeRef&, const std::string& n, const std::vector<FieldSpec>&) { return "own_" + n; }};
  FieldNaming ownField{[](std::int64_t ix, const std::string& n) { return "mem" + std::to_string(ix) + n; }};
  TypeDefNormal body;
  // TagBuilder attributes on the tag replace the global rules for this tag: ownTag gives "own_x",
  // and ownField names the tag member "mem1x".
  body.alternatives.push_back({TagSpec{"x", {TagBuilder{ownField}, TagBuilder{ownTag}}}, {FieldSpec{kInt32, {}}}});
  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("T"), body}});
  const auto& alt = std::get<TypeDefNormal>(env->defs[0].body.base()).alternatives[0];
  EXPECT_EQ(alt.first.name, "own_x");
  EXPECT_EQ(getTagFieldName(alt.first.attrs), "mem1x");
  // The alternative's fields still use the global field rule.
  EXPECT_EQ(getFieldName(alt.second[0]), "f1int32");
}

TEST(BuildTypeEnv, ResolvesFunctionPointersOfTaggedTypesOnly) {
  // Return type T, name "visit", and two parameter types.
  const TagAttrFuncPtr fp{named("T"), "visit", {TypePrimInt{false, 0}, named("T")}};
  TypeDefNormal tagged;
  tagged.alternatives.push_back({TagSpec{"a", {fp}}, {}});
  // The same attribute on a container's tag. The listing below shows that here the pointer's names
  // stay unresolved, and that no TagFieldName, TagFieldIx or TLV number is added. The element
  // still gets FieldName "f1T" and FieldIx 1.
  TypeDefContainer container{TagSpec{"c", {fp}}, FieldSpec{named("T"), {}}, {TypeDefSourcePos{at(3, 1)}}};
  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("T"), tagged}, TypeDefSpec{named("C"), container}});
  // Index 4 because the rebuilt tag attributes begin with TagFieldName, TagFieldIx, TagLiteral and
  // the generated TagAttrTLVType, ahead of the written fp.
  EXPECT_EQ(show(std::get<TypeDefNormal>(env->defs[0].body.base()).alternatives[0].first.attrs[4]),
            "TagAttrFuncPtr TypeName \"T\"(has 1 rhs) \"visit\" [TypePrimInt False 0,TypeName \"T\"(has 1 rhs)]");
  // A container's tag: its literal, then its attributes as written.
  EXPECT_EQ(debugListing(*env).substr(debugListing(*env).find("TypeName \"C\"")),
            "TypeName \"C\"(has 1 rhs) ::=* TypeName \"T\"(has 1 rhs)\n"
            "\tTagSpec \"C.c.\"\n"
            "\t\t\tTagLiteral \"c\"\n"
            "\t\t\tTagAttrFuncPtr TypeName \"T\" \"visit\" [TypePrimInt False 0,TypeName \"T\"]\n"
            "\t\t\tFieldName \"f1T\"\n"
            "\t\t\tFieldIx 1\n"
            "\tTypeDefSourcePos \"t\" (line 3, column 1)\n"
            "\n");
}

TEST(BuildTypeEnv, ContainerTagRuleSeesTheElementAsWritten) {
  TypeDefContainer c{TagSpec{"", {}}, FieldSpec{kInt32, {FieldName{"x"}}}, {}};
  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("Ints"), c}});
  const auto& rebuilt = std::get<TypeDefContainer>(env->defs[0].body.base());
  // The tag rule saw the element before any name or index was added, so it took "x" from the
  // written name. With no written name it gets an empty string, as "C.c." shows.
  EXPECT_EQ(rebuilt.tag.name, "Ints..x");
  // Only FieldIx is put in front of the written attributes; no generated name is added.
  EXPECT_EQ(show(rebuilt.element), "FieldSpec TypePrimInt True 32 [FieldIx 1,FieldName \"x\"]");
}

TEST(BuildTypeEnv, AnEmptyWrittenNameIsReplaced) {
  TypeDefNormal body;
  body.alternatives.push_back({TagSpec{"a", {}}, {FieldSpec{TypePrimString{}, {FieldName{""}}}}});
  const auto env = buildTypeEnv(showingRules(), {TypeDefSpec{named("T"), body}});
  // An empty written name counts as none: a generated name goes in front of FieldIx, and the empty
  // one is kept behind.
  EXPECT_EQ(show(std::get<TypeDefNormal>(env->defs[0].body.base()).alternatives[0].second[0]),
            "FieldSpec TypePrimString [FieldName \"f1QLstring\",FieldIx 1,FieldName \"\"]");
}

}  // namespace
}  // namespace kelvarn
