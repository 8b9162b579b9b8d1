// Tests of the type queries: names, C types, files and name encodings.
#include <gtest/gtest.h>

#include "ToolkitSupport.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {
namespace {

using namespace kelvarn::testing;

// Each UserType points at its own definition list and cannot be copied, so each test that needs
// these types builds a Types in place.
struct Types {
  UserType foo{"Foo", {TypeDefNormal{{{tag("Bar"), {}}}, {}}}};
  // A container of signed 32-bit integers whose element is named elems; the dispatch test reads
  // back both its tag and that name.
  UserType box{"Box", {TypeDefContainer{tag("Box"), field(primInt(true, 32), "elems"), {}}}};
  // Two definitions of different kinds: the first one decides.
  UserType twice{
      "Twice",
      {TypeDefContainer{tag("Twice"), field(TypePrimString{}, "s"), {}}, TypeDefNormal{{{tag("T1"), {}}}, {}}}};
};

// One row per type, holding what getTypeName, getTypeType, getTypeTypeForEntity and
// getFileName(".h") must each answer.
struct TypeRow {
  TypeRef type;
  const char* name;
  const char* cType;
  const char* entity;
  const char* file;
};

TEST(TypeQueries, NamesCTypesAndFilesOfEveryKindOfType) {
  Types ts;
  // Widths 8, 16, 32 and 64 map to char, short, long and long long, and width 0 maps to int; the
  // unsigned width 24 answers as width 0 does. Built-in types give the same trailing-space text to
  // both C-type queries, while user types add " *" in getTypeType only. Tagged types are unions,
  // containers are structs, and Twice follows its first, container definition.
  const TypeRow rows[] = {
      {primInt(true, 8), "int8", "signed char ", "signed char ", "00PrimInt.h"},
      {primInt(true, 16), "int16", "short ", "short ", "00PrimInt.h"},
      {primInt(true, 32), "int32", "long ", "long ", "00PrimInt.h"},
      {primInt(true, 64), "int64", "long long ", "long long ", "00PrimInt.h"},
      {primInt(true, 0), "int", "int ", "int ", "00PrimInt.h"},
      {primInt(false, 8), "uint8", "unsigned char ", "unsigned char ", "00PrimInt.h"},
      {primInt(false, 16), "uint16", "unsigned short ", "unsigned short ", "00PrimInt.h"},
      {primInt(false, 32), "uint32", "unsigned long ", "unsigned long ", "00PrimInt.h"},
      {primInt(false, 64), "uint64", "unsigned long long ", "unsigned long long ", "00PrimInt.h"},
      {primInt(false, 0), "uint", "unsigned int ", "unsigned int ", "00PrimInt.h"},
      {primInt(false, 24), "uint", "unsigned int ", "unsigned int ", "00PrimInt.h"},
      {TypePrimString{}, "QLstring", "struct QLstring *", "struct QLstring *", "QLstring.h"},
      {ts.foo.ref, "Foo", "union Foo *", "union Foo", "Foo.h"},
      {ts.box.ref, "Box", "struct Box *", "struct Box", "Box.h"},
      {ts.twice.ref, "Twice", "struct Twice *", "struct Twice", "Twice.h"},
  };
  for (const auto& r : rows) {
    // SCOPED_TRACE puts the row's name on any failure inside the loop.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(getTypeName(r.type), r.name);
    EXPECT_EQ(getTypeType(r.type), r.cType);
    EXPECT_EQ(getTypeTypeForEntity(r.type), r.entity);
    EXPECT_EQ(getFileName(r.type, ".h"), r.file);
  }
  // An empty suffix leaves the bare type name.
  EXPECT_EQ(getFileName(ts.foo.ref, ""), "Foo");
  // Fields and definitions answer for their types.
  const FieldSpec f = field(ts.box.ref, "b");
  // A field answers with the queries of its type, and a TypeDefSpec answers with those of its type
  // reference.
  EXPECT_EQ(getTypeType(f), "struct Box *");
  EXPECT_EQ(getFileName(f, ".c"), "Box.c");
  const TypeDefSpec d{ts.foo.ref, *ts.foo.defs.front()};
  EXPECT_EQ(getTypeTypeForEntity(d), "union Foo");
  EXPECT_EQ(getTypeName(d), "Foo");
}

TEST(TypeQueries, NameWithoutDefinitionFailsOnlyForCTypes) {
  const TypeRef nope = TypeName{"Nope", nullptr};
  EXPECT_EQ(getTypeName(nope), "Nope");
  EXPECT_EQ(getFileName(nope, ".h"), "Nope.h");
  // try and catch are used instead of EXPECT_THROW so that the message text can be checked; FAIL
  // marks a call that returned.
  try {
    getTypeType(nope);
    FAIL() << "no error";
  } catch (const CompilerError& err) {
    EXPECT_STREQ(err.what(), "Nope isn't found in getTypeType");
  }
  try {
    // When reached through a field, the error names getTypeTypeForEntity, the query that was
    // called.
    getTypeTypeForEntity(field(nope, "n"));
    FAIL() << "no error";
  } catch (const CompilerError& err) {
    EXPECT_STREQ(err.what(), "Nope isn't found in getTypeTypeForEntity");
  }
}

struct SpellingRow {
  std::string in;
  const char* upper;
  const char* capitalize;
  const char* lower;
};

// Letters, digits and underscore are kept; every other byte becomes X followed by its value in
// uppercase hex without leading zeros, as '\t' gives X9. getUpperCase raises every letter,
// getCapitalize raises only the first character, and getLowerCase lowers only the first. So
// "MiXed" keeps its inner capitals, and "-a" keeps the X of its escape.
TEST(NameEncodings, StringsEncodeEveryNonIdentifierByte) {
  const SpellingRow rows[] = {
      {"a-b", "AX2DB", "AX2Db", "aX2Db"},
      {"", "", "", ""},
      {"a_b9", "A_B9", "A_b9", "a_b9"},
      {"-a", "X2DA", "X2Da", "X2Da"},
      {"x y.z", "XX20YX2EZ", "XX20yX2Ez", "xX20yX2Ez"},
      {std::string("\0", 1), "X0", "X0", "X0"},
      {"\t", "X9", "X9", "X9"},
      {"\x7f", "X7F", "X7F", "X7F"},
      // Bytes above 0x7F are never letters, whatever a locale would say.
      {"\xe4", "XE4", "XE4", "XE4"},
      {"a\xc3\xa9", "AXC3XA9", "AXC3XA9", "aXC3XA9"},
      {"MiXed", "MIXED", "MiXed", "MiXed"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(getUpperCase(r.in), r.upper);
    EXPECT_EQ(getCapitalize(r.in), r.capitalize);
    EXPECT_EQ(getLowerCase(r.in), r.lower);
    // concatMapUpperCase of one string must equal getUpperCase, and a tag (by its name) or a
    // postfix attribute (by its text) encodes by the same rules.
    EXPECT_EQ(concatMapUpperCase(r.in), r.upper);
    EXPECT_EQ(getUpperCase(tag(r.in)), r.upper);
    EXPECT_EQ(getCapitalize(FieldAttr{FieldAttrPostfix{r.in}}), r.capitalize);
  }
}

// A letter or '_' is kept, with its case set as for strings. Any other character is read as an
// unsigned byte and becomes 'A' + value mod 26, which stays upper case even from getLowerCase.
TEST(NameEncodings, SingleCharactersBecomeOneLetter) {
  EXPECT_EQ(getUpperCase('a'), "A");
  EXPECT_EQ(getCapitalize('a'), "A");
  EXPECT_EQ(getLowerCase('a'), "a");
  EXPECT_EQ(getLowerCase('_'), "_");
  EXPECT_EQ(getUpperCase('-'), "T");     // 'A' + 45 mod 26
  EXPECT_EQ(getLowerCase(' '), "G");     // 'A' + 32 mod 26
  EXPECT_EQ(getUpperCase('\xe4'), "U");  // 'A' + 228 mod 26
  EXPECT_EQ(getLowerCase('\xff'), "V");  // 'A' + 255 mod 26
}

TEST(NameEncodings, ListsPairsTuplesMethodsAndTypes) {
  // Over a list each element is encoded on its own and the results are joined, so "ab" and "cd"
  // capitalize to "AbCd".
  EXPECT_EQ(getCapitalize(std::vector<std::string>{"ab", "cd"}), "AbCd");
  EXPECT_EQ(concatMapLowerCase(std::vector<std::string>{"a-", "b"}), "aX2Db");
  // Integers in pairs, tuples and alone print in decimal, keeping a minus sign instead of encoding
  // it. Parts are joined without a separator, and a method name drops its TM prefix.
  EXPECT_EQ(getUpperCase(std::pair<int, std::string>{7, "x-y"}), "7XX2DY");
  EXPECT_EQ(getLowerCase(std::make_tuple(12, std::string("a"), TMethodName::TMadd)), "12aadd");
  EXPECT_EQ(getUpperCase(-5), "-5");

  EXPECT_EQ(getUpperCase(TMethodName::TMaddlist), "ADDLIST");
  EXPECT_EQ(getCapitalize(TMethodName::TMaddlist), "Addlist");
  EXPECT_EQ(getLowerCase(TMethodName::TMaddlist), "addlist");

  Types ts;
  // Types encode their getTypeName, and a field encodes its type's name, not its field name.
  EXPECT_EQ(getUpperCase(ts.foo.ref), "FOO");
  EXPECT_EQ(getCapitalize(TypeRef{TypePrimString{}}), "QLstring");
  EXPECT_EQ(getUpperCase(TypeRef{TypePrimString{}}), "QLSTRING");
  EXPECT_EQ(getLowerCase(TypeRef{primInt(false, 16)}), "uint16");
  EXPECT_EQ(getCapitalize(TypeRef{primInt(false, 16)}), "Uint16");
  EXPECT_EQ(getCapitalize(field(primInt(true, 8), "n")), "Int8");

  EXPECT_EQ(getUpperCase(tag("a_b")), "A_B");
  // FieldName adds nothing; in a list only postfix texts are encoded and joined, so ", " gives
  // X2CX20 and "!" gives X21.
  EXPECT_EQ(getUpperCase(FieldAttr{FieldName{"x"}}), "");
  const std::vector<FieldAttr> attrs = {FieldAttrPostfix{", "}, FieldName{"m1"}, FieldAttrPostfix{"!"}};
  EXPECT_EQ(getUpperCase(attrs), "X2CX20X21");
}

// Each finder takes the first attribute of its kind, and gives "" or 0 when there is none.
TEST(AttributeFinders, FirstOfEachKindOrDefault) {
  const FieldSpec bare{primInt(true, 8), {}};
  EXPECT_EQ(getFieldName(bare), "");
  EXPECT_EQ(getFieldIx(bare), 0);
  EXPECT_EQ(getFieldPostfix(bare), "");

  const FieldSpec full{
      TypePrimString{},
      {FieldAttrPostfix{";"}, FieldName{"first"}, FieldIx{2}, FieldName{"second"}, FieldIx{5}, FieldAttrPostfix{"?"}}};
  EXPECT_EQ(getFieldName(full), "first");
  EXPECT_EQ(getFieldIx(full), 2);
  EXPECT_EQ(getFieldPostfix(full), ";");
  // getFieldAttr returns every attribute, repeats included.
  EXPECT_EQ(getFieldAttr(full).size(), 6u);
  EXPECT_TRUE(getFieldType(full) == TypeRef{TypePrimString{}});

  const TagSpec bareTag = tag("Bar");
  // On a tag, getFieldIx and getFieldName read TagFieldIx and TagFieldName; getTagName is the
  // spec's name, not its literal.
  EXPECT_EQ(getFieldIx(bareTag), 0);
  EXPECT_EQ(getFieldName(bareTag), "");
  EXPECT_EQ(getTagTLVType(bareTag), 0);
  EXPECT_EQ(getTagLiteral(bareTag), "");
  EXPECT_EQ(getTagName(bareTag), "Bar");

  const TagSpec fullTag =
      tag("C_bar", {TagSourcePos{{"types", 1, 1}}, TagFieldName{"mbar"}, TagFieldIx{3}, TagLiteral{"bar"},
                    TagAttrTLVType{7}, TagAttrTLVType{9}, TagLiteral{"other"}, TagFieldName{"x"}});
  EXPECT_EQ(getFieldIx(fullTag), 3);
  EXPECT_EQ(getFieldName(fullTag), "mbar");
  EXPECT_EQ(getTagFieldName(fullTag.attrs), "mbar");
  EXPECT_EQ(getTagFieldIx(fullTag.attrs), 3);
  EXPECT_EQ(getTagLiteral(fullTag), "bar");
  // With two TLV types and two literals, the first of each wins: 7 and "bar".
  EXPECT_EQ(getTagTLVType(fullTag), 7);

  // A named type is never primitive here, even without definitions.
  EXPECT_FALSE(isPrimitiveType(TypeName{"Foo", nullptr}));
  EXPECT_TRUE(isPrimitiveType(primInt(false, 8)));
  EXPECT_TRUE(isPrimitiveType(TypePrimString{}));
}

TEST(ShowPos, FirstPositionOrUnknown) {
  const SourcePos p1{"types", 3, 5};
  const SourcePos p2{"types", 4, 9};
  // The first FieldSourcePos wins. A field without one, or an empty list, gives "Unknown
  // position".
  EXPECT_EQ(showPos(FieldSpec{TypePrimString{}, {FieldName{"a"}}}), "Unknown position");
  EXPECT_EQ(showPosList(std::vector<FieldSpec>{}), "Unknown position");
  EXPECT_EQ(showPos(FieldSpec{TypePrimString{}, {FieldName{"a"}, FieldSourcePos{p1}, FieldSourcePos{p2}}}),
            "\"types\" (line 3, column 5)");
  EXPECT_EQ(showPos(tag("T", {TagLiteral{"T"}, TagSourcePos{p2}})), "\"types\" (line 4, column 9)");
  const std::vector<FieldSpec> fields = {FieldSpec{TypePrimString{}, {}},
                                         FieldSpec{TypePrimString{}, {FieldSourcePos{p2}}},
                                         FieldSpec{TypePrimString{}, {FieldSourcePos{p1}}}};
  // showPosList passes over the first field, which has no position, and shows the second field's
  // p2 even though the third holds the earlier p1.
  EXPECT_EQ(showPosList(fields), "\"types\" (line 4, column 9)");
  const TypeDefSpec d{TypeName{"Foo", nullptr}, TypeDefContainer{tag("Foo", {TagSourcePos{p2}}),
                                                                 field(TypePrimString{}, "s"),
                                                                 {TypeDefMinSize{1}, TypeDefSourcePos{{"", 8, 2}}}}};
  // A definition shows its own TypeDefSourcePos, not its tag's p2, and the empty file name drops
  // the quoted name.
  EXPECT_EQ(showPos(d), "(line 8, column 2)");
  EXPECT_FALSE(getPos(TypeDefBody{TypeDefNormal{}}).has_value());
}

TEST(Dispatch, EmitTypeRunsTheHandlerOfTheFirstDefinition) {
  Types ts;
  // Each handler records which kind ran. The integer and tagged handlers receive the Emission; the
  // string and container handlers do not.
  auto run = [](const TypeRef& t) {
    std::string log;
    Emission e(testEnv());
    emitType(
        e, t, [&](Emission&, const TypeRef& x) { log = "int " + getTypeName(x); },
        [&](const TypeRef& x) { log = "string " + getTypeName(x); },
        [&](Emission&, const TypeRef& x, const std::vector<Alternative>& alts, const std::vector<TypeDefAttr>&) {
          log = "tagged " + getTypeName(x) + " " + std::to_string(alts.size());
        },
        [&](const TypeRef& x, const TagSpec& tg, const FieldSpec& el, const std::vector<TypeDefAttr>&) {
          log = "container " + getTypeName(x) + " " + tg.name + " " + getFieldName(el);
        });
    return log;
  };
  EXPECT_EQ(run(primInt(false, 64)), "int uint64");
  EXPECT_EQ(run(TypePrimString{}), "string QLstring");
  // Foo's single alternative gives a count of 1, and Twice reaches the container handler through
  // its first definition.
  EXPECT_EQ(run(ts.foo.ref), "tagged Foo 1");
  EXPECT_EQ(run(ts.box.ref), "container Box Box elems");
  EXPECT_EQ(run(ts.twice.ref), "container Twice Twice s");
  // A name without a definition list, or with an empty one, runs no handler and leaves the log
  // empty.
  EXPECT_EQ(run(TypeName{"Nope", nullptr}), "");
  const std::vector<const TypeDefBody*> none;
  EXPECT_EQ(run(TypeName{"Nope", &none}), "");
}

TEST(Dispatch, EmitNoneWritesNothingAndEmitFieldPassesExtras) {
  EXPECT_EQ(render([](Emission& e) {
              Types ts;
              // emitNone fits every handler slot, so nothing is written and render returns "".
              emitType(e, ts.foo.ref, emitNone, emitNone, emitNone, emitNone);
              emitType(e, primInt(true, 8), emitNone, emitNone, emitNone, emitNone);
            }),
            "");

  auto kind = [](const FieldSpec& f) {
    std::string log;
    Emission e(testEnv());
    // emitField passes the trailing 4 and "/" after the field to whichever handler runs; only the
    // string handler gets the Emission.
    emitField(
        e, f,
        [&](const FieldSpec& x, int n, const std::string& s) {
          log = "int " + getFieldName(x) + s + std::to_string(n);
        },
        [&](Emission&, const FieldSpec& x, int, const std::string&) { log = "string " + getFieldName(x); },
        [&](const FieldSpec& x, int, const std::string&) { log = "user " + getTypeName(x); }, 4, std::string("/"));
    return log;
  };
  EXPECT_EQ(kind(field(primInt(true, 0), "n")), "int n/4");
  EXPECT_EQ(kind(field(TypePrimString{}, "s")), "string s");
  // Unlike emitType, a field whose named type has no definitions still reaches the user-type
  // handler.
  EXPECT_EQ(kind(field(TypeName{"Undefined", nullptr}, "u")), "user Undefined");
}

}  // namespace
}  // namespace kelvarn
