// Small definition files run through the built compiler: every checker
// message with its "Stop Compilation at: " line, and -d listings of the
// finished type environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

using testing::freshDir;
using testing::runKelvarn;
using testing::writeFile;

// Runs the built kelvarn binary on definition files written into a fresh directory for each case,
// and compares its standard output, exit status and standard error. Each Case gives the files, the
// arguments and the expected output, and runCases runs them in turn. A failing check prints one
// line per offending item, then "Stop Compilation at: <step>", and exits with 1. With -d, a run
// whose checks pass prints the finished environment and exits with 0. The last test runs the
// binary under a memory limit and expects it to report running out of memory on standard error.
struct Case {
  // Label attached to every failing expectation of the case.
  const char* what;
  // Each file is written into the case directory under its relative name. Messages quote the file
  // names as given in args.
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  // Passed to the binary as given; file order here is the order definitions are listed and
  // checked.
  std::vector<std::string> args;
  // The whole of standard output. Checker messages and the Stop line appear here, not on standard
  // error.
  std::string out;
  // 1 when a check stops compilation, 0 otherwise.
  int status;
};

void runCases(const std::string& name, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // A new directory per case keeps one case's files out of the next.
    const auto dir = freshDir(name);
    for (const auto& [file, text] : c.files) writeFile(dir / file, text);
    const auto r = runKelvarn(c.args, dir);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    // Every case expects empty standard error, including the failing ones.
    EXPECT_EQ(r.err, "") << c.what;
    // The EXPECTs above do not abort, so the directory is removed even when one of them fails.
    std::filesystem::remove_all(dir);
  }
}

// Each case lists every offence of its first failing step, then stops. The second case shows that
// a duplicate in a later file is still found, with its indented column 3. In the loop case,
// expanding B leaves P behind through the P–Q pair, and the self-looping U is unused and not
// reported. Undefined names count per occurrence across files, and B resolves from the other file.
// M is expanded in N's field but is no type inside a FuncPtr. With -d nothing is listed when a
// check fails.
TEST(DefinitionChecks, ReportEveryOffendingItemThenStop) {
  // In the first case, definitions report column 1 and macros the start of their body, so "A =
  // int8 ;" gives column 5 and the string macro column 10. "Int32" is a user name and passes.
  // Because macros and types share names, "M ::=" after "M =" is a duplicate.
  runCases("checks", {
                         {"names defined twice or built in",
                          {{"d.kv",
                            "A ::= int8 ;\n"
                            "A ::= int16 ;\n"
                            "M = int8 ;\n"
                            "A = int8 ;\n"
                            "int32 ::= int8 ;\n"
                            "string = \"s\" ;\n"
                            "M ::= int8 ;\n"
                            "Int32 ::= int8 ;\n"
                            "M = int8 ;\n"}},
                          {"d.kv"},
                          "\"d.kv\" (line 2, column 1): Duplicate definition: A\n"
                          "\"d.kv\" (line 4, column 5): Duplicate definition: A\n"
                          "\"d.kv\" (line 5, column 1): Cannot override a primitive type: TypePrimInt True 32\n"
                          "\"d.kv\" (line 6, column 10): Cannot override a primitive type: TypePrimString\n"
                          "\"d.kv\" (line 7, column 1): Duplicate definition: M\n"
                          "\"d.kv\" (line 9, column 5): Duplicate definition: M\n"
                          "Stop Compilation at: separateMacroDefs\n",
                          1},
                         {"a duplicate in a later file",
                          {{"a.kv", "A ::= \"a\" B ;\n"}, {"b.kv", "B ::= int8 ;\n  A ::= * B ;\n"}},
                          {"a.kv", "b.kv"},
                          "\"b.kv\" (line 2, column 3): Duplicate definition: A\n"
                          "Stop Compilation at: separateMacroDefs\n",
                          1},
                         {"macro loops, also through another macro and in a container",
                          {{"l.kv",
                            "L = int8 L ;\n"
                            "A ::= \"a\" L | \"b\" L ;\n"
                            "C ::= * L ;\n"
                            "P = \"p\" Q ;\n"
                            "Q = P int8 ;\n"
                            "B ::= P ;\n"
                            "U = U ;\n"}},
                          {"l.kv"},
                          "\"l.kv\" (line 2, column 1): Macro definition contains a loop: TypeName \"L\"\n"
                          "\"l.kv\" (line 2, column 1): Macro definition contains a loop: TypeName \"L\"\n"
                          "\"l.kv\" (line 3, column 1): Macro definition contains a loop: TypeName \"L\" (a "
                          "container's element names a macro: it must name a type)\n"
                          "\"l.kv\" (line 6, column 1): Macro definition contains a loop: TypeName \"P\"\n"
                          "Stop Compilation at: checkMacroLoops\n",
                          1},
                         {"undefined names in fields and function pointers, across files",
                          {{"u.kv",
                            "A ::= [FuncPtr = R cb (int8, Y, B)] \"a\" X\n"
                            "    | \"b\" X int8 ;\n"
                            "M = int8 ;\n"
                            "N ::= \"n\" M ;\n"},
                           {"v.kv", "B ::= \"b\" A string Nope ;\n"}},
                          {"u.kv", "v.kv"},
                          "\"u.kv\" (line 1, column 1): Undefined typename: TypeName \"R\"\n"
                          "\"u.kv\" (line 1, column 1): Undefined typename: TypeName \"Y\"\n"
                          "\"u.kv\" (line 1, column 1): Undefined typename: TypeName \"X\"\n"
                          "\"u.kv\" (line 1, column 1): Undefined typename: TypeName \"X\"\n"
                          "\"v.kv\" (line 1, column 1): Undefined typename: TypeName \"Nope\"\n"
                          "Stop Compilation at: checkCompletenessOfDeclarations\n",
                          1},
                         {"a macro name where nothing is expanded is not a type",
                          {{"f.kv", "M = int8 ;\nF ::= [FuncPtr = M cb ()] \"f\" ;\n"}},
                          {"-d", "f.kv"},
                          "\"f.kv\" (line 2, column 1): Undefined typename: TypeName \"M\"\n"
                          "Stop Compilation at: checkCompletenessOfDeclarations\n",
                          1},
                     });
}

// With no naming statements, a tag is named by its literal, or by the type name when the literal
// is empty. Tag members and unnamed fields are "m" followed by their index.
TEST(DebugListing, TaggedTypes) {
  // TLV numbers run: 7 written, 8 counted, 0x7FFFFFFF written, then 2147483648 counted on without
  // wrapping, and 0xFFFFFFFF listed as (-1). Two literals after a field join into the postfix
  // "ab". "get as shapeAt" lists under shapeAt. In the second case, definitions appear in file
  // order, FuncPtr types are resolved, and uint lists as TypePrimInt False 0. The third case shows
  // that a file with only a naming statement gives an empty listing and status 0.
  runCases("tagged",
           {
               {"literals, postfixes, written names, TLV numbers and method specifications",
                {{"s.kv",
                  "Shape ::= [tlvtype = 7] \"circle\" int32 \"r\"\n"
                  "  | \"rect\" int32 {w} int32 {h}\n"
                  "  | [tlvtype = 0x7FFFFFFF] \"big\"\n"
                  "  | \"next\" string \"a\" \"b\"\n"
                  "  | [tlvtype = 0xFFFFFFFF] \"\" Shape\n"
                  "  [add (), get as shapeAt ()] ;\n"}},
                {"-d", "s.kv"},
                "TypeName \"Shape\"(has 1 rhs) ::=\n"
                "\tTagSpec \"circle\"\n"
                "\t\t\tTagFieldName \"m1\"\n"
                "\t\t\tTagFieldIx 1\n"
                "\t\t\tTagLiteral \"circle\"\n"
                "\t\t\tTagSourcePos \"s.kv\" (line 1, column 11)\n"
                "\t\t\tTagAttrTLVType 7\n"
                "\t\tTypePrimInt True 32\n"
                "\t\t\tFieldName \"m1\"\n"
                "\t\t\tFieldIx 1\n"
                "\t\t\tFieldAttrPostfix \"r\"\n"
                "\t\t\tFieldSourcePos \"s.kv\" (line 1, column 34)\n"
                "\tTagSpec \"rect\"\n"
                "\t\t\tTagFieldName \"m2\"\n"
                "\t\t\tTagFieldIx 2\n"
                "\t\t\tTagLiteral \"rect\"\n"
                "\t\t\tTagAttrTLVType 8\n"
                "\t\t\tTagSourcePos \"s.kv\" (line 2, column 5)\n"
                "\t\tTypePrimInt True 32\n"
                "\t\t\tFieldIx 1\n"
                "\t\t\tFieldSourcePos \"s.kv\" (line 2, column 12)\n"
                "\t\t\tFieldName \"w\"\n"
                "\t\tTypePrimInt True 32\n"
                "\t\t\tFieldIx 2\n"
                "\t\t\tFieldSourcePos \"s.kv\" (line 2, column 22)\n"
                "\t\t\tFieldName \"h\"\n"
                "\tTagSpec \"big\"\n"
                "\t\t\tTagFieldName \"m3\"\n"
                "\t\t\tTagFieldIx 3\n"
                "\t\t\tTagLiteral \"big\"\n"
                "\t\t\tTagSourcePos \"s.kv\" (line 3, column 5)\n"
                "\t\t\tTagAttrTLVType 2147483647\n"
                "\tTagSpec \"next\"\n"
                "\t\t\tTagFieldName \"m4\"\n"
                "\t\t\tTagFieldIx 4\n"
                "\t\t\tTagLiteral \"next\"\n"
                "\t\t\tTagAttrTLVType 2147483648\n"
                "\t\t\tTagSourcePos \"s.kv\" (line 4, column 5)\n"
                "\t\tTypePrimString\n"
                "\t\t\tFieldName \"m1\"\n"
                "\t\t\tFieldIx 1\n"
                "\t\t\tFieldAttrPostfix \"ab\"\n"
                "\t\t\tFieldSourcePos \"s.kv\" (line 4, column 12)\n"
                "\tTagSpec \"Shape\"\n"
                "\t\t\tTagFieldName \"m5\"\n"
                "\t\t\tTagFieldIx 5\n"
                "\t\t\tTagLiteral \"\"\n"
                "\t\t\tTagSourcePos \"s.kv\" (line 5, column 5)\n"
                "\t\t\tTagAttrTLVType (-1)\n"
                "\t\tTypeName \"Shape\"(has 1 rhs)\n"
                "\t\t\tFieldName \"m1\"\n"
                "\t\t\tFieldIx 1\n"
                "\t\t\tFieldSourcePos \"s.kv\" (line 5, column 31)\n"
                "\tTypeDefSourcePos \"s.kv\" (line 1, column 1)\n"
                "\t\"add\" :-> TMadd\n"
                "\t\"shapeAt\" :-> TMget\n"
                "\n",
                0},
               {"function pointers and references across files, in environment order",
                {{"a.kv", "A ::= [FuncPtr = B visit (uint, string)] \"a\" B ;\n"}, {"b.kv", "B ::= \"b\" ;\n"}},
                {"-d", "a.kv", "b.kv"},
                "TypeName \"A\"(has 1 rhs) ::=\n"
                "\tTagSpec \"a\"\n"
                "\t\t\tTagFieldName \"m1\"\n"
                "\t\t\tTagFieldIx 1\n"
                "\t\t\tTagLiteral \"a\"\n"
                "\t\t\tTagAttrTLVType 1\n"
                "\t\t\tTagSourcePos \"a.kv\" (line 1, column 7)\n"
                "\t\t\tTagAttrFuncPtr TypeName \"B\"(has 1 rhs) \"visit\" [TypePrimInt False 0,TypePrimString]\n"
                "\t\tTypeName \"B\"(has 1 rhs)\n"
                "\t\t\tFieldName \"m1\"\n"
                "\t\t\tFieldIx 1\n"
                "\t\t\tFieldSourcePos \"a.kv\" (line 1, column 46)\n"
                "\tTypeDefSourcePos \"a.kv\" (line 1, column 1)\n"
                "\n"
                "TypeName \"B\"(has 1 rhs) ::=\n"
                "\tTagSpec \"b\"\n"
                "\t\t\tTagFieldName \"m1\"\n"
                "\t\t\tTagFieldIx 1\n"
                "\t\t\tTagLiteral \"b\"\n"
                "\t\t\tTagAttrTLVType 1\n"
                "\t\t\tTagSourcePos \"b.kv\" (line 1, column 7)\n"
                "\tTypeDefSourcePos \"b.kv\" (line 1, column 1)\n"
                "\n",
                0},
               {"no definitions print nothing, also with -o",
                {{"e.kv", "% TagNaming = {TYPE} ;\n"}},
                {"-d", "-o", "out", "e.kv"},
                "",
                0},
           });
}

// Containers list with "::=*" and their element type. Their tag gets a TagLiteral but no
// TagFieldName, index or TLV number, and is named by the literal or, when that is empty, by the
// type name.
TEST(DebugListing, Containers) {
  runCases("containers", {{"both forms with minimum and maximum",
                           {{"c.kv",
                             "Ints ::= int32 1 * 0x10 [add ()] ;\n"
                             "Names ::= \"names\" 2 * string ;\n"
                             "Lists ::= * 3 Names ;\n"}},
                           {"-d", "c.kv"},
                           "TypeName \"Ints\"(has 1 rhs) ::=* TypePrimInt True 32\n"
                           "\tTagSpec \"Ints\"\n"
                           "\t\t\tTagLiteral \"\"\n"
                           "\t\t\tTagSourcePos \"c.kv\" (line 1, column 10)\n"
                           "\t\t\tFieldName \"m1\"\n"
                           "\t\t\tFieldIx 1\n"
                           "\t\t\tFieldSourcePos \"c.kv\" (line 1, column 10)\n"
                           "\tTypeDefSourcePos \"c.kv\" (line 1, column 1)\n"
                           "\t\"add\" :-> TMadd\n"
                           "\tTypeDefMinSize 1\n"
                           "\tTypeDefMaxSize 16\n"
                           "\n"
                           "TypeName \"Names\"(has 1 rhs) ::=* TypePrimString\n"
                           "\tTagSpec \"names\"\n"
                           "\t\t\tTagLiteral \"names\"\n"
                           "\t\t\tTagSourcePos \"c.kv\" (line 2, column 11)\n"
                           "\t\t\tFieldName \"m1\"\n"
                           "\t\t\tFieldIx 1\n"
                           "\t\t\tFieldSourcePos \"c.kv\" (line 2, column 23)\n"
                           "\tTypeDefSourcePos \"c.kv\" (line 2, column 1)\n"
                           "\tTypeDefMinSize 2\n"
                           "\n"
                           "TypeName \"Lists\"(has 1 rhs) ::=* TypeName \"Names\"(has 1 rhs)\n"
                           "\tTagSpec \"Lists\"\n"
                           "\t\t\tTagLiteral \"\"\n"
                           "\t\t\tTagSourcePos \"c.kv\" (line 3, column 11)\n"
                           "\t\t\tFieldName \"m1\"\n"
                           "\t\t\tFieldIx 1\n"
                           "\t\t\tFieldSourcePos \"c.kv\" (line 3, column 15)\n"
                           "\tTypeDefSourcePos \"c.kv\" (line 3, column 1)\n"
                           "\tTypeDefMaxSize 3\n"
                           "\n",
                           0}});
}

// Expanded fields carry the position of their use and then the position inside the macro. The
// written names x and y stop generated names, and "pt" lands on the last field as its postfix.
TEST(DebugListing, MacrosAndNamingStatements) {
  // Key's "k" becomes part of the tag name "ak" where no field precedes it, but extends int16's
  // "q" to "qk". In the second case the later g{index} rule replaces f{index} everywhere, though
  // it is written after S. S's own rules name only the first alternative's tag and member
  // ("mem1"); its field still gets "g1", and "c" uses the global rules ("S_C", "g2").
  runCases("macros", {
                         {"fields, literals as tag name and postfix, attributes in front",
                          {{"m.kv",
                            "Point = int32 {x} int32 {y} \"pt\" ;\n"
                            "Key = \"k\" int8 ;\n"
                            "P ::= \"p\" Point | \"a\" Key | \"b\" int16 \"q\" Key ;\n"}},
                          {"-d", "m.kv"},
                          "TypeName \"P\"(has 1 rhs) ::=\n"
                          "\tTagSpec \"p\"\n"
                          "\t\t\tTagFieldName \"m1\"\n"
                          "\t\t\tTagFieldIx 1\n"
                          "\t\t\tTagLiteral \"p\"\n"
                          "\t\t\tTagAttrTLVType 1\n"
                          "\t\t\tTagSourcePos \"m.kv\" (line 3, column 7)\n"
                          "\t\tTypePrimInt True 32\n"
                          "\t\t\tFieldIx 1\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 3, column 11)\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 1, column 9)\n"
                          "\t\t\tFieldName \"x\"\n"
                          "\t\tTypePrimInt True 32\n"
                          "\t\t\tFieldIx 2\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 3, column 11)\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 1, column 19)\n"
                          "\t\t\tFieldName \"y\"\n"
                          "\t\t\tFieldAttrPostfix \"pt\"\n"
                          "\tTagSpec \"ak\"\n"
                          "\t\t\tTagFieldName \"m2\"\n"
                          "\t\t\tTagFieldIx 2\n"
                          "\t\t\tTagLiteral \"ak\"\n"
                          "\t\t\tTagAttrTLVType 2\n"
                          "\t\t\tTagSourcePos \"m.kv\" (line 3, column 19)\n"
                          "\t\tTypePrimInt True 8\n"
                          "\t\t\tFieldName \"m1\"\n"
                          "\t\t\tFieldIx 1\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 3, column 23)\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 2, column 11)\n"
                          "\tTagSpec \"b\"\n"
                          "\t\t\tTagFieldName \"m3\"\n"
                          "\t\t\tTagFieldIx 3\n"
                          "\t\t\tTagLiteral \"b\"\n"
                          "\t\t\tTagAttrTLVType 3\n"
                          "\t\t\tTagSourcePos \"m.kv\" (line 3, column 29)\n"
                          "\t\tTypePrimInt True 16\n"
                          "\t\t\tFieldName \"m1\"\n"
                          "\t\t\tFieldIx 1\n"
                          "\t\t\tFieldAttrPostfix \"qk\"\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 3, column 33)\n"
                          "\t\tTypePrimInt True 8\n"
                          "\t\t\tFieldName \"m2\"\n"
                          "\t\t\tFieldIx 2\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 3, column 43)\n"
                          "\t\t\tFieldSourcePos \"m.kv\" (line 2, column 11)\n"
                          "\tTypeDefSourcePos \"m.kv\" (line 3, column 1)\n"
                          "\n",
                          0},
                         {"global and own naming rules, the last statement of a kind winning",
                          {{"n.kv",
                            "% TagNaming = {TYPE}_{TAG} ;\n"
                            "% FieldNaming = f{index} ;\n"
                            "S ::= [TagNaming = t{Tag}, FieldNaming = mem{index}] \"a-b\" int8 | \"c\" string ;\n"
                            "% FieldNaming = g{index} ;\n"}},
                          {"-d", "n.kv"},
                          "TypeName \"S\"(has 1 rhs) ::=\n"
                          "\tTagSpec \"tAX2Db\"\n"
                          "\t\t\tTagFieldName \"mem1\"\n"
                          "\t\t\tTagFieldIx 1\n"
                          "\t\t\tTagLiteral \"a-b\"\n"
                          "\t\t\tTagAttrTLVType 1\n"
                          "\t\t\tTagSourcePos \"n.kv\" (line 3, column 7)\n"
                          "\t\t\tTagBuilder TagNaming\n"
                          "\t\t\tTagBuilder FieldNaming\n"
                          "\t\tTypePrimInt True 8\n"
                          "\t\t\tFieldName \"g1\"\n"
                          "\t\t\tFieldIx 1\n"
                          "\t\t\tFieldSourcePos \"n.kv\" (line 3, column 60)\n"
                          "\tTagSpec \"S_C\"\n"
                          "\t\t\tTagFieldName \"g2\"\n"
                          "\t\t\tTagFieldIx 2\n"
                          "\t\t\tTagLiteral \"c\"\n"
                          "\t\t\tTagAttrTLVType 2\n"
                          "\t\t\tTagSourcePos \"n.kv\" (line 3, column 67)\n"
                          "\t\tTypePrimString\n"
                          "\t\t\tFieldName \"g1\"\n"
                          "\t\t\tFieldIx 1\n"
                          "\t\t\tFieldSourcePos \"n.kv\" (line 3, column 71)\n"
                          "\tTypeDefSourcePos \"n.kv\" (line 3, column 1)\n"
                          "\n",
                          0},
                     });
}

TEST(DefinitionChecks, MacrosThatExhaustMemoryEndTheRunCleanly) {
  // Every macro doubles the fields of the next one: 2^40 fields.
  std::string text;
  // Each Mi lists M(i+1) twice, so expanding M0 would yield 2^40 int8 fields.
  for (int i = 0; i < 40; ++i)
    text += "M" + std::to_string(i) + " = M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + " ;\n";
  // M40 ends the chain, and A uses M0, so the expansion is actually attempted.
  text += "M40 = int8 ;\nA ::= \"a\" M0 ;\n";
  const auto dir = freshDir("memory");
  writeFile(dir / "big.kv", text);
  // Goes through /bin/sh -c. ulimit -v caps virtual memory in kilobytes, and exec replaces the
  // shell with the binary, which arrives as $0 because it is the first argument after the command
  // string.
  const auto r = runKelvarn({"-c", "ulimit -v 400000 && exec \"$0\" -d big.kv", KELVARN_BINARY}, dir, "/bin/sh");
  // The compiler reports the failure itself: status 1, nothing on standard output, and one line on
  // standard error.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kelvarn: out of memory\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvarn
