// The definition checks and the macro expansion on hand-built statements.
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/Checks.hpp"

namespace kelvarn {
namespace {

// Exercises the definition checks on statement lists built in code. separateMacroDefs splits
// statements into definitions and a macro table, expandMacros splices macro bodies into tagged
// alternatives, and checkDefinitions chains these steps with the macro-loop and completeness
// checks. A failing step writes one message per offending item to the given stream and then throws
// StepFailure, which the run helper turns into a final "STOP <step>" line. The expansion cases fix
// where spliced fields, source positions, literals and names end up.
const TypeRef kInt8 = TypePrimInt{true, 8};
const TypeRef kInt32 = TypePrimInt{true, 32};

SourcePos at(std::int64_t line, std::int64_t column) { return SourcePos{"t", line, column}; }
TypeRef named(const std::string& n) { return TypeName{n, nullptr}; }
// Gives each field a position at column 1 of the given line, so the expanded attribute lists show
// which statement every field came from.
FieldSpec field(const TypeRef& t, std::int64_t line) { return FieldSpec{t, {FieldSourcePos{at(line, 1)}}}; }
// The written name follows the position, which is the order the expected lists rely on.
FieldSpec namedField(const TypeRef& t, std::int64_t line, const std::string& name) {
  return FieldSpec{t, {FieldSourcePos{at(line, 1)}, FieldName{name}}};
}

// Definitions sit at column 1 of their line, and messages about them cite that position.
TypeDefSpec tagged(const std::string& name, std::int64_t line, std::vector<Alternative> alts) {
  return TypeDefSpec{named(name), TypeDefNormal{std::move(alts), {TypeDefSourcePos{at(line, 1)}}}};
}
Stmt def(TypeDefSpec d) { return StmtTypeDefSpec{std::move(d)}; }
// Macro positions use column 5, so messages about macros can be told apart from those about
// definitions on the same line.
Stmt macro(const TypeRef& name, std::int64_t line, std::vector<MacroItem> items) {
  return StmtTypeDefMacroSpec{TypeDefMacroSpec{name, std::move(items), {TypeDefSourcePos{at(line, 5)}}}};
}

// Runs a step and returns what it printed, followed by "STOP <step>" when it
// failed.
template <class Step>
std::string run(Step&& step) {
  // The step writes its messages here; on failure the stream keeps them and gets the STOP line
  // appended.
  std::ostringstream out;
  try {
    step(out);
  } catch (const StepFailure& f) {
    // what() carries the name of the failing step, as the expected "STOP separateMacroDefs" lines
    // show.
    out << "STOP " << f.what() << "\n";
  }
  return out.str();
}

// The alternative's tag name and its fields' text forms, one per line.
std::string listAlternative(const Alternative& alt) {
  std::string out = "tag " + alt.first.name + "\n";
  for (const auto& f : alt.second) out += show(f) + "\n";
  return out;
}

// Expands a single-alternative definition "D" with the given fields.
std::string expandOne(const std::vector<Stmt>& macros, const std::string& tag, std::vector<FieldSpec> fields) {
  std::vector<Stmt> stmts = macros;
  stmts.push_back(def(tagged("D", 50, {{TagSpec{tag, {}}, std::move(fields)}})));
  std::ostringstream out;
  // The messages are not inspected; these inputs hold no duplicates.
  const auto [defs, table] = separateMacroDefs(stmts, out);
  const auto expanded = expandMacros(table, defs);
  // D is the only definition, since macros go into the table, so back() is D.
  return listAlternative(std::get<TypeDefNormal>(expanded.back().body.base()).alternatives.at(0));
}

TEST(SeparateMacroDefs, ReportsEveryTakenOrBuiltInNameInOrder) {
  // Macros and definitions share one set of names. Each statement is checked against every name
  // seen before it, and built-in types cannot be defined. The naming statement is skipped.
  const std::vector<Stmt> stmts = {
      def(tagged("A", 1, {})),
      def(tagged("A", 2, {})),
      macro(named("A"), 3, {std::string("x")}),
      StmtTagNaming{},
      def(tagged("A", 4, {})),
      def(TypeDefSpec{kInt32, TypeDefNormal{{}, {TypeDefSourcePos{at(5, 1)}}}}),
      macro(TypePrimString{}, 6, {std::string("x")}),
      def(tagged("Int32", 7, {})),
      macro(named("M"), 8, {std::string("x")}),
      macro(named("M"), 9, {std::string("y")}),
      def(tagged("M", 10, {})),
      def(TypeDefSpec{named("M"), TypeDefNormal{}}),
  };
  // Every bad statement is reported, in input order, before the step fails. "Int32" differs from
  // the built-in type only in case and passes. A definition without a TypeDefSourcePos prints
  // "Unknown position".
  EXPECT_EQ(run([&](std::ostream& o) { separateMacroDefs(stmts, o); }),
            "\"t\" (line 2, column 1): Duplicate definition: A\n"
            "\"t\" (line 3, column 5): Duplicate definition: A\n"
            "\"t\" (line 4, column 1): Duplicate definition: A\n"
            "\"t\" (line 5, column 1): Cannot override a primitive type: TypePrimInt True 32\n"
            "\"t\" (line 6, column 5): Cannot override a primitive type: TypePrimString\n"
            "\"t\" (line 9, column 5): Duplicate definition: M\n"
            "\"t\" (line 10, column 1): Duplicate definition: M\n"
            "Unknown position: Duplicate definition: M\n"
            "STOP separateMacroDefs\n");
}

TEST(SeparateMacroDefs, KeepsDefinitionsAndMacrosInInputOrder) {
  // The naming statements are dropped, and both outputs keep input order.
  const std::vector<Stmt> stmts = {def(tagged("B", 1, {})), macro(named("M"), 2, {std::string("x")}), StmtFieldNaming{},
                                   def(tagged("A", 3, {})), macro(named("N"), 4, {field(kInt8, 4)})};
  std::ostringstream out;
  const auto [defs, table] = separateMacroDefs(stmts, out);
  // A step that succeeds writes nothing.
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(show(defs[0].type) + show(defs[1].type), "TypeName \"B\"TypeName \"A\"");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(show(table[0].name) + show(table[1].name), "TypeName \"M\"TypeName \"N\"");
}

TEST(ExpandMacros, SplicesFieldsAndLiteralsAsWritten) {
  // Two fields and a trailing literal; the literal becomes the postfix of the last field.
  const Stmt point = macro(named("P"), 1, {field(kInt32, 1), field(kInt32, 2), std::string("pt")});
  // A leading literal goes to whatever precedes the use: the tag name if nothing does, otherwise
  // the previous field's postfix.
  const Stmt key = macro(named("K"), 3, {std::string("k"), field(kInt8, 3)});
  // A macro of only a literal adds no field.
  const Stmt suffix = macro(named("S"), 4, {std::string("s")});
  struct Case {
    const char* what;
    std::vector<Stmt> macros;
    std::string tag;
    std::vector<FieldSpec> fields;
    std::string expected;
  };
  // Each spliced field gets the using field's attributes in front of its own. A literal extends
  // the first postfix of the field just before it, or starts one, or extends the tag name when no
  // field precedes it. Inside M1, "y" then "x" give "yx", while "k" lands on the using field's "u"
  // and gives "uk". A macro used in its own body is expanded once, and the inner use stays a named
  // field. Names that match no macro stay unchanged.
  const Case cases[] = {
      {"fields and a trailing literal",
       {point},
       "p",
       {field(named("P"), 20)},
       "tag p\n"
       "FieldSpec TypePrimInt True 32 [FieldSourcePos \"t\" (line 20, column 1),FieldSourcePos \"t\" (line 1, column "
       "1)]\n"
       "FieldSpec TypePrimInt True 32 [FieldSourcePos \"t\" (line 20, column 1),FieldSourcePos \"t\" (line 2, column "
       "1),"
       "FieldAttrPostfix \"pt\"]\n"},
      {"a leading literal goes to the tag name",
       {key},
       "a",
       {field(named("K"), 20)},
       "tag ak\n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 20, column 1),FieldSourcePos \"t\" (line 3, column "
       "1)]\n"},
      {"a leading literal after a field is its postfix",
       {key},
       "",
       {FieldSpec{kInt32, {FieldAttrPostfix{"x"}, FieldSourcePos{at(20, 1)}}}, field(named("K"), 21)},
       "tag \n"
       "FieldSpec TypePrimInt True 32 [FieldAttrPostfix \"xk\",FieldSourcePos \"t\" (line 20, column 1)]\n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 21, column 1),FieldSourcePos \"t\" (line 3, column "
       "1)]\n"},
      {"a macro of a literal only adds a postfix and no field",
       {suffix},
       "",
       {field(kInt8, 20), field(named("S"), 21)},
       "tag \n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 20, column 1),FieldAttrPostfix \"s\"]\n"},
      {"a macro defined after its use, and a field that names no macro",
       {},
       "q",
       {field(named("Later"), 20), field(named("Other"), 21)},
       "tag q\n"
       "FieldSpec TypeName \"Later\" [FieldSourcePos \"t\" (line 20, column 1)]\n"
       "FieldSpec TypeName \"Other\" [FieldSourcePos \"t\" (line 21, column 1)]\n"},
      {"a macro inside its own expansion stays",
       {macro(named("L"), 5, {field(kInt8, 5), field(named("L"), 6)})},
       "",
       {field(named("L"), 20)},
       "tag \n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 20, column 1),FieldSourcePos \"t\" (line 5, column "
       "1)]\n"
       "FieldSpec TypeName \"L\" [FieldSourcePos \"t\" (line 20, column 1),FieldSourcePos \"t\" (line 6, column 1)]\n"},
      // M1 = int8 M2 "x" ; M2 = int16 "y": "y" becomes a new postfix of the
      // int16 inside M2, "x" is appended to it one level up.
      {"nested macros: literals attach where their fields meet",
       {macro(named("M1"), 7, {field(kInt8, 7), field(named("M2"), 8), std::string("x")}),
        macro(named("M2"), 9, {field(TypePrimInt{true, 16}, 9), std::string("y")})},
       "t",
       {FieldSpec{named("M1"), {FieldAttrPostfix{"u"}, FieldSourcePos{at(20, 1)}}}},
       "tag t\n"
       "FieldSpec TypePrimInt True 8 [FieldAttrPostfix \"u\",FieldSourcePos \"t\" (line 20, column 1),"
       "FieldSourcePos \"t\" (line 7, column 1)]\n"
       "FieldSpec TypePrimInt True 16 [FieldAttrPostfix \"u\",FieldSourcePos \"t\" (line 20, column 1),"
       "FieldSourcePos \"t\" (line 8, column 1),FieldSourcePos \"t\" (line 9, column 1),FieldAttrPostfix \"yx\"]\n"},
      // The leading "k" of K meets the int16 of M2 only at the alternative,
      // where the int16 carries the using field's postfix "u" first.
      {"nested macros: a literal that travels out to the alternative",
       {macro(named("M2"), 9, {field(TypePrimInt{true, 16}, 9), std::string("y")}), key},
       "",
       {FieldSpec{named("M2"), {FieldAttrPostfix{"u"}, FieldSourcePos{at(20, 1)}}}, field(named("K"), 21)},
       "tag \n"
       "FieldSpec TypePrimInt True 16 [FieldAttrPostfix \"uk\",FieldSourcePos \"t\" (line 20, column 1),"
       "FieldSourcePos \"t\" (line 9, column 1),FieldAttrPostfix \"y\"]\n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 21, column 1),FieldSourcePos \"t\" (line 3, column "
       "1)]\n"},
      {"a name at the use of a macro of one field names that field",
       {macro(named("One"), 10, {FieldSpec{kInt8, {FieldSourcePos{at(10, 1)}, FieldName{"inner"}}}})},
       "",
       {namedField(named("One"), 20, "outer")},
       "tag \n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 20, column 1),FieldName \"outer\","
       "FieldSourcePos \"t\" (line 10, column 1),FieldName \"inner\"]\n"},
      // P {from}: from_x (its own name) and from_2 (its place); nested, the
      // outer name goes in front of the inner one.
      {"a name at the use of a macro of several fields is put in front of theirs",
       {macro(named("P"), 11, {namedField(kInt32, 11, "x"), field(kInt32, 12)}),
        macro(named("Q"), 13, {namedField(named("P"), 13, "p"), field(kInt8, 14)})},
       "",
       {namedField(named("Q"), 20, "q")},
       "tag \n"
       "FieldSpec TypePrimInt True 32 [FieldSourcePos \"t\" (line 20, column 1),FieldName \"q_p_x\","
       "FieldSourcePos \"t\" (line 13, column 1),FieldName \"p_x\",FieldSourcePos \"t\" (line 11, column 1),"
       "FieldName \"x\"]\n"
       "FieldSpec TypePrimInt True 32 [FieldSourcePos \"t\" (line 20, column 1),FieldName \"q_p_2\","
       "FieldSourcePos \"t\" (line 13, column 1),FieldName \"p_2\",FieldSourcePos \"t\" (line 12, column 1)]\n"
       "FieldSpec TypePrimInt True 8 [FieldSourcePos \"t\" (line 20, column 1),FieldName \"q_3\","
       "FieldSourcePos \"t\" (line 14, column 1)]\n"},
  };
  // The label is printed with a failing case. In the naming cases, a one-field macro keeps both
  // names, outer first. With several fields, the using name is joined by "_" to each field's name,
  // or to the field's place in the expansion when it has none: "q_p_x", "q_p_2", "q_3".
  for (const auto& c : cases) EXPECT_EQ(expandOne(c.macros, c.tag, c.fields), c.expected) << c.what;
}

TEST(ExpandMacros, LeavesContainersAlone) {
  const std::vector<Stmt> stmts = {
      macro(named("P"), 1, {field(kInt32, 1)}),
      def(TypeDefSpec{named("C"), TypeDefContainer{TagSpec{"", {}}, field(named("P"), 2), {}}})};
  std::ostringstream out;
  const auto [defs, table] = separateMacroDefs(stmts, out);
  // A container's element that names macro P is not expanded; the body comes back as written.
  EXPECT_EQ(
      show(expandMacros(table, defs).at(0).body),
      "TypeDefContainer (TagSpec \"\" []) (FieldSpec TypeName \"P\" [FieldSourcePos \"t\" (line 2, column 1)]) []");
}

TEST(ExpandMacros, LongChainsNeitherRecurseNorCopyTables) {
  // C0 = C1 "x" ; C1 = C2 "x" ; ... ; Cn = int8 : one field at the bottom of
  // a chain far deeper than the program stack could follow by recursion.
  const std::size_t n = 200000;
  std::vector<Stmt> stmts;
  // n chain macros, the bottom macro, and D.
  stmts.reserve(n + 2);
  // Each Ci expands to the field C(i+1) followed by "x", so every level adds one literal behind
  // the field coming up from below.
  for (std::size_t i = 0; i < n; ++i)
    stmts.push_back(StmtTypeDefMacroSpec{TypeDefMacroSpec{
        named("C" + std::to_string(i)), {FieldSpec{named("C" + std::to_string(i + 1)), {}}, std::string("x")}, {}}});
  // The bottom of the chain, whose int8 field carries the only source position.
  stmts.push_back(StmtTypeDefMacroSpec{TypeDefMacroSpec{named("C" + std::to_string(n)), {field(kInt8, 1)}, {}}});
  stmts.push_back(def(tagged("D", 2, {{TagSpec{"", {}}, {FieldSpec{named("C0"), {}}}}})));
  std::ostringstream out;
  const auto [defs, table] = separateMacroDefs(stmts, out);
  const auto expanded = expandMacros(table, defs);
  const auto& fields = std::get<TypeDefNormal>(expanded.at(0).body.base()).alternatives.at(0).second;
  // The chain collapses to one field.
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].type, kInt8);
  // Only the bottom field's position and a single postfix, because the chain's own fields carry no
  // attributes.
  ASSERT_EQ(fields[0].attrs.size(), 2u);
  // Every level's "x" extends the same postfix, giving n x's.
  EXPECT_EQ(std::get<FieldAttrPostfix>(fields[0].attrs[1]).postfix, std::string(n, 'x'));
}

TEST(CheckMacroLoops, ReportsEveryFieldThatStillNamesAMacro) {
  const std::vector<Stmt> stmts = {
      macro(named("L"), 1, {field(kInt8, 1), field(named("L"), 1)}),
      macro(named("Unused"), 2, {field(named("Unused"), 2)}),
      def(tagged("A", 3, {{TagSpec{"a", {}}, {field(named("L"), 3)}}, {TagSpec{"b", {}}, {field(named("L"), 4)}}})),
      def(TypeDefSpec{named("C"),
                      TypeDefContainer{TagSpec{"", {}}, field(named("L"), 5), {TypeDefSourcePos{at(5, 1)}}}}),
      def(tagged("B", 6, {{TagSpec{"a", {}}, {field(kInt8, 6)}}})),
  };
  // Only uses that still name a macro after expansion are reported, once per use, at the position
  // of the definition that holds them. Unused loops but no definition uses it, so it is not
  // reported. The container's element gets an extra note because containers are not expanded.
  EXPECT_EQ(run([&](std::ostream& o) { checkDefinitions(stmts, o); }),
            "\"t\" (line 3, column 1): Macro definition contains a loop: TypeName \"L\"\n"
            "\"t\" (line 3, column 1): Macro definition contains a loop: TypeName \"L\"\n"
            "\"t\" (line 5, column 1): Macro definition contains a loop: TypeName \"L\" (a container's element "
            "names a macro: it must name a type)\n"
            "STOP checkMacroLoops\n");
}

TEST(CheckCompleteness, ReportsEveryUndefinedNameInWalkOrder) {
  // Return type R and parameter types int8, Arg and A.
  const TagAttrFuncPtr fp{named("R"), "cb", {kInt8, named("Arg"), named("A")}};
  const std::vector<Stmt> stmts = {
      macro(named("M"), 1, {std::string("m")}),
      def(tagged("A", 2,
                 {{TagSpec{"a", {fp}}, {field(named("X"), 2), field(named("A"), 2), field(TypePrimString{}, 2)}},
                  {TagSpec{"b", {}}, {field(named("X"), 3)}}})),
      // A macro name where no macro is expanded is not a definition.
      def(TypeDefSpec{named("C"),
                      TypeDefContainer{TagSpec{"", {fp}}, field(named("M"), 4), {TypeDefSourcePos{at(4, 1)}}}}),
      def(tagged("B", 5, {{TagSpec{"a", {}}, {field(named("C"), 5)}}})),
  };
  // Each occurrence is reported at its definition's position: the function pointer's return and
  // parameter types first, then fields in alternative order. A and the string primitive resolve.
  // In container C only the element M is reported, not the tag's function pointer. B's use of C
  // resolves.
  const std::string expected =
      "\"t\" (line 2, column 1): Undefined typename: TypeName \"R\"\n"
      "\"t\" (line 2, column 1): Undefined typename: TypeName \"Arg\"\n"
      "\"t\" (line 2, column 1): Undefined typename: TypeName \"X\"\n"
      "\"t\" (line 2, column 1): Undefined typename: TypeName \"X\"\n"
      "\"t\" (line 4, column 1): Undefined typename: TypeName \"M\"\n"
      "STOP checkCompletenessOfDeclarations\n";
  std::ostringstream out;
  // Only the definitions reach the completeness check, so a macro name counts as undefined there.
  const auto separated = separateMacroDefs(stmts, out);
  const auto& defs = separated.first;
  EXPECT_EQ(run([&](std::ostream& o) { checkCompletenessOfDeclarations(defs, o); }), expected);
}

TEST(CheckDefinitions, StopsAtTheFirstFailingStep) {
  const std::vector<Stmt> stmts = {def(tagged("A", 1, {{TagSpec{"a", {}}, {field(named("Nope"), 1)}}})),
                                   def(tagged("A", 2, {}))};
  // The duplicate fails separateMacroDefs, so the later steps never run and the undefined "Nope"
  // is not reported.
  EXPECT_EQ(run([&](std::ostream& o) { checkDefinitions(stmts, o); }),
            "\"t\" (line 2, column 1): Duplicate definition: A\nSTOP separateMacroDefs\n");
  // A self reference and a primitive field pass every step.
  const std::vector<Stmt> fine = {def(tagged("A", 1, {{TagSpec{"a", {}}, {field(named("A"), 1), field(kInt8, 1)}}}))};
  // checkDefinitions returns the single definition and writes nothing.
  EXPECT_EQ(run([&](std::ostream& o) { EXPECT_EQ(checkDefinitions(fine, o).size(), 1u); }), "");
}

}  // namespace
}  // namespace kelvarn
