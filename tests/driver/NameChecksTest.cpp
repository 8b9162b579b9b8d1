// Definitions whose generated C names clash, or whose TLV numbers cannot be
// decoded, are refused before anything is written: one message per clash
// with the definition's position, then "Stop Compilation at:
// checkGeneratedNames", status 1 and an empty output directory. The -d
// listing still shows them. That inputs near them give working C is built
// and checked in the library lane (NameChecksLibraryTest.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
using testing::freshDir;
using testing::runKelvarn;
using testing::writeFile;

// Every tag-name refusal ends with this text. It begins with "; ", so it continues straight after
// "<tag> in <Type>". It ends with a newline, so each refusal is exactly one line of the expected
// output.
const std::string kTagHint =
    "; rename the tag, or name the tags with a tag naming statement such as % TagNaming = {Type}_{Tag} ; "
    "(see the README)\n";
// Every refused run must print this as its last line. The tests compare stdout with the messages
// followed by this line, exactly.
const std::string kStop = "Stop Compilation at: checkGeneratedNames\n";
// This carries no leading or trailing punctuation because it sits in the middle of a message. The
// case for field names splices it between "Field name " and ": NULL in T (alternative B)".
const std::string kMacro = "is a macro of the generated library or of the C headers it includes";
// Every "used twice in one alternative" message is expected to end with this hint. That includes
// the "dup" alternative, whose fields {a} come from no macro.
const std::string kTwoUses = "; a macro used twice is told apart by naming its uses: P {from} P {to}\n";
// This follows a field-name message after its "; ". The case for a field naming pattern without
// {index} shows it, for a field name that the pattern made.
const std::string kPatternHint =
    "give the field a name ({name}), or use a field naming statement whose pattern holds {index}, such as "
    "% FieldNaming = f{index} ;\n";
// This ends messages about an alternative's member name, the member of the type that holds that
// alternative. Field-name messages take kPatternHint instead, even when both come from one field
// naming statement.
const std::string kMemberHint =
    "name the members with a field naming statement whose pattern holds {index}, such as % FieldNaming = m{index} ;, "
    "or give the tag a field naming rule of its own: [FieldNaming = ...]\n";

// Each case is one input that must be refused. The case holds a label that is printed with any
// failed expectation, the text written to d.kv, and the exact stdout expected before kStop.
struct Refused {
  const char* what;
  const char* definitions;
  std::string messages;  // before the "Stop Compilation at:" line
};

// Within one definition, the expected messages do not always follow input order. In J, the four
// library names come first, then the two function names. Among those two, J_read_build is listed
// before int32_read, though the input has them the other way round. In S, the refused tags appear
// sorted (arg, arg_v, depth, func_b, size, str), and "b" is accepted.
TEST(GeneratedNameCheck, ClashesAreRefusedWithTheirPositionAndNothingIsWritten) {
  const std::vector<Refused> cases = {
      {"a field named tag: its getter would replace gettag", "A ::= \"a\" string {tag} ;\n",
       "\"d.kv\" (line 1, column 1): Generated functions replace each other: A_get_tag and A_gettag "
       "(get tag of A, gettag of A); rename the field or the tag\n"},
      {"a tag t with a field ag", "\nB ::= \"t\" int8 {ag} ;\n",
       "\"d.kv\" (line 2, column 1): Generated functions replace each other: B_get_t_ag and B_gettag "
       "(get t ag of B, gettag of B); rename the field or the tag\n"},
      {"one tag name in two types", "C ::= \"circle\" | \"rect\" ;\nD ::= \"circle\" ;\n",
       "\"d.kv\" (line 2, column 1): Tag name is used by two types: circle in C and D" + kTagHint},
      {"one tag name twice in a type", "C ::= \"circle\" int8 | \"circle\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is used twice in one type: circle in C" + kTagHint},
      {"a container's tag taken by another type", "Xs ::= * int8 ;\nY ::= \"Xs\" ;\n",
       "\"d.kv\" (line 2, column 1): Tag name is also a type name: Xs in Y (struct Xs beside the type's own)" +
           kTagHint + "\"d.kv\" (line 2, column 1): Tag name is used by two types: Xs in Xs and Y" + kTagHint},
      {"an alternative without literal takes its type's name", "E ::= int8 | \"e\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is also a type name: E in E (struct E beside the type's own)" + kTagHint},
      {"tag names that are no identifier, a keyword, reserved or the library's",
       "F ::= \"a-b\" | \"9lives\" | \"for\" | \"true\" | \"__x\" | \"_Y\" | \"QLstring\" | \"GC_tag_base\"\n"
       "    | \"exit\" | \"NULL\" | \"funcs\" | \"QLstring_new\" | \"textread_alt\" | \"x\" | \"INT_MAX\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is not a C identifier: a-b in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is not a C identifier: 9lives in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is a C keyword: for in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is a C keyword: true in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is reserved by C: __x in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is reserved by C: _Y in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: QLstring in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: GC_tag_base in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: exit in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: NULL in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: funcs in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: QLstring_new in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: textread_alt in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: x in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: INT_MAX in F" + kTagHint},
      {"tags hidden by the appending printers' and encoders' locals, named like a reader's build function or the "
       "reader machine",
       "J ::= \"head\" int8 | \"tail\" | \"total\" | \"int32_read\" | \"J_read_build\" | \"textread_step\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: head in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: tail in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: total in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: textread_step in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also the name of a generated function: J_read_build in J" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also the name of a generated function: int32_read in J" +
           kTagHint},
      {"tags named like a parameter of their type's functions, which would stand for the tag there",
       "S ::= \"arg\" | \"arg_v\" int8 {v} | \"func_b\" | \"b\" | \"size\" | \"depth\" | \"str\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is also a parameter of a generated function of its type: arg in S "
       "(S_set_arg_v_v)" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also a parameter of a generated function of its type: arg_v in S "
           "(S_newset_arg_v)" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also a parameter of a generated function of its type: depth in S "
           "(S_tlvdecode_nested)" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also a parameter of a generated function of its type: func_b in S "
           "(S_apply)" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also a parameter of a generated function of its type: size in S "
           "(S_tlvdecode_bounded)" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also a parameter of a generated function of its type: str in S "
           "(S_read)" +
           kTagHint},
      {"a tag named like a generated function", "H ::= \"H_show\" | \"h\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is also the name of a generated function: H_show in H" + kTagHint},
      {"type names that C or the library use", "GCfunc ::= \"g\" ;\nTags ::= \"t\" ;\n",
       "\"d.kv\" (line 1, column 1): Type name is used by the generated library: GCfunc; rename the type\n"
       "\"d.kv\" (line 2, column 1): Type name is used by the generated library: Tags; rename the type\n"},
      {"type names that are struct, union or enum tags of the generated code or the C headers",
       "GC_walker ::= \"s\" ;\ntimeval ::= \"t\" ;\ndrand48_data ::= \"d\" ;\n",
       "\"d.kv\" (line 1, column 1): Type name is used by the generated library: GC_walker; rename the type\n"
       "\"d.kv\" (line 2, column 1): Type name is used by the generated library: timeval; rename the type\n"
       "\"d.kv\" (line 3, column 1): Type name is used by the generated library: drand48_data; rename the type\n"},
      {"tags named like struct tags of the C headers", "X ::= \"timeval\" int8 | \"random_data\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: timeval in X" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: random_data in X" + kTagHint},
      {"tags and types named like the symbols that tie a library to its run",
       "kelvarn_run_of_x ::= \"kelvarn_link_one_library_per_program\" ;\n",
       "\"d.kv\" (line 1, column 1): Type name is used by the generated library: kelvarn_run_of_x; rename the type\n"
       "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: kelvarn_link_one_library_per_program "
       "in kelvarn_run_of_x" +
           kTagHint},
      {"two functions of two types with one C name", "A_new ::= * int8 ;\nA ::= \"new\" | \"b\" ;\n",
       "\"d.kv\" (line 2, column 1): Generated functions share one name: A_new_new (new of A_new, new new of A); "
       "rename a type, tag or field, or change the function names with a % FunctionNaming statement\n"},
      {"field names that are a C keyword or a macro of the C headers, at the field's position",
       "T ::= \"A\" int32 {default}\n    | \"B\" int8 {if} int8 {NULL} int8 {unix} int8 {EPERM} int8 {ok} ;\n",
       "\"d.kv\" (line 1, column 11): Field name is a C keyword: default in T (alternative A); rename the field\n"
       "\"d.kv\" (line 2, column 11): Field name is a C keyword: if in T (alternative B); rename the field\n"
       "\"d.kv\" (line 2, column 21): Field name " +
           kMacro + ": NULL in T (alternative B); rename the field\n\"d.kv\" (line 2, column 33): Field name " +
           kMacro + ": unix in T (alternative B); rename the field\n\"d.kv\" (line 2, column 45): Field name " +
           kMacro + ": EPERM in T (alternative B); rename the field\n"},
      {"one field name twice in an alternative, also from a macro used twice",
       "P = int32 {x} int32 {y} ;\nLine ::= \"line\" P P | \"dup\" int8 {a} int8 {a} ;\n",
       "\"d.kv\" (line 2, column 19): Field name is used twice in one alternative: x in Line (alternative line); "
       "rename the field" +
           kTwoUses +
           "\"d.kv\" (line 2, column 19): Field name is used twice in one alternative: y in Line (alternative line); "
           "rename the field" +
           kTwoUses +
           "\"d.kv\" (line 2, column 38): Field name is used twice in one alternative: a in Line (alternative dup); "
           "rename the field" +
           kTwoUses},
      {"a function pointer named like a field or another function pointer of its alternative",
       "T ::= [FuncPtr = int32 draw ()] \"a\" int8 {draw} | [FuncPtr = int8 f (), FuncPtr = int8 f (int8)] \"b\" ;\n",
       "\"d.kv\" (line 1, column 1): Function pointer name is also the name of a field of its alternative: draw in T "
       "(alternative a); rename one of them\n"
       "\"d.kv\" (line 1, column 1): Function pointer name is also the name of another function pointer of its "
       "alternative: f in T (alternative b); rename one of them\n"},
      {"a container's element named like the chunk's own members",
       "L ::= * int32 {next} ;\nM ::= * int8 {chunk_num} ;\n",
       "\"d.kv\" (line 1, column 9): Element name is a member that the container's chunk structure has already: next "
       "in L; rename the field\n"
       "\"d.kv\" (line 2, column 9): Element name is a member that the container's chunk structure has already: "
       "chunk_num in M; rename the field\n"},
      {"a type name that is no C identifier or takes a fixed header's guard",
       "node' ::= \"a\" int8 ;\nPRIMINT ::= \"p\" ;\n",
       "\"d.kv\" (line 1, column 1): Type name is not a C identifier: node'; rename the type\n"
       "\"d.kv\" (line 2, column 1): Type name is used by the generated library: PRIMINT; rename the type\n"},
      {"a field naming pattern without {index}: fields and members of one name",
       "% FieldNaming = f ;\nT ::= \"a\" int8 int8 | \"b\" ;\n",
       "\"d.kv\" (line 2, column 16): Field name is used twice in one alternative: f in T (alternative a); " +
           kPatternHint +
           "\"d.kv\" (line 2, column 1): Alternative's member name is used twice in one type: f (member "
           "of the alternative b in T); " +
           kMemberHint},
      {"a field naming pattern that gives no C identifier", "% FieldNaming = {index} ;\nT ::= \"a\" int8 ;\n",
       "\"d.kv\" (line 2, column 1): Alternative's member name is not a C identifier: 1 (member of the alternative a "
       "in T); " +
           kMemberHint + "\"d.kv\" (line 2, column 11): Field name is not a C identifier: 1 in T (alternative a); " +
           kPatternHint},
      {"TLV numbers the decoder cannot match, and one number twice",
       "G ::= [tlvtype = 0xFFFFFFFF] \"g1\" | [tlvtype = 0x80000000] \"g2\" | [tlvtype = 0x7FFFFFFF] \"g3\"\n"
       "    | \"g4\" | [tlvtype = 5] \"g5\" | [tlvtype = 5] \"g6\" ;\n",
       "\"d.kv\" (line 1, column 1): TLV type number cannot be decoded: 4294967295 of g1 in G; give the "
       "alternative a tlvtype below 2147483648 (4294967295 marks a missing value)\n"
       "\"d.kv\" (line 1, column 1): TLV type number cannot be decoded: 2147483648 of g2 in G; give the "
       "alternative a tlvtype below 2147483648 (4294967295 marks a missing value)\n"
       "\"d.kv\" (line 1, column 1): TLV type number cannot be decoded: 2147483648 of g4 in G; give the "
       "alternative a tlvtype below 2147483648 (4294967295 marks a missing value)\n"
       "\"d.kv\" (line 1, column 1): TLV type number is used twice: 5 of g5 and g6 in G; give one of them "
       "another tlvtype\n"},
  };
  // Each case gets its own directory, so an output directory left by one case cannot hide a write
  // by another.
  for (const auto& c : cases) {
    const auto dir = freshDir("names");
    writeFile(dir / "d.kv", c.definitions);
    // The same input is run without -o and with "-o out". The refusal must read the same either
    // way, so the check happens before the choice of output matters.
    for (const bool toStdout : {false, true}) {
      const auto r = toStdout ? runKelvarn({"d.kv"}, dir) : runKelvarn({"-o", "out", "d.kv"}, dir);
      EXPECT_EQ(r.out, c.messages + kStop) << c.what;
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err, "") << c.what;
    }
    // std::filesystem::is_empty throws if the path does not exist. So this check also needs the
    // "-o out" run to have created the directory, while writing nothing into it.
    EXPECT_TRUE(fs::is_empty(dir / "out")) << c.what;
    // The listing shows the definitions as they were parsed.
    const auto listed = runKelvarn({"-d", "d.kv"}, dir);
    EXPECT_EQ(listed.status, 0) << c.what << listed.out;
    // " ::=" appears in any listed definition, which shows that the definitions were parsed and
    // printed rather than refused.
    EXPECT_NE(listed.out.find(" ::="), std::string::npos) << c.what;
    fs::remove_all(dir);
  }
}

// Clashes between types far apart in the input are found as well, and a
// refused run over an earlier output (-f) leaves every file of it as it was,
// with no temporary file beside them.
TEST(GeneratedNameCheck, ClashesFarApartLeaveAnEarlierOutputAsItWas) {
  std::string definitions = "K ::= \"k\" ;\nA_new ::= * int8 ;\n";
  for (int i = 0; i < 80; ++i) definitions += "F" + std::to_string(i) + " ::= \"f" + std::to_string(i) + "\" int8 ;\n";
  // Neither A nor Z clashes with any F<i>. So the only messages are the two long-range clashes.
  definitions += "A ::= \"new\" | \"b\" ;\nZ ::= \"K_show\" ;\n";
  const auto dir = freshDir("names-far");
  // ok.kv holds only the first two definitions of d.kv, which do not clash on their own. They give
  // the earlier output that the refused run must leave alone.
  writeFile(dir / "ok.kv", "K ::= \"k\" ;\nA_new ::= * int8 ;\n");
  writeFile(dir / "d.kv", definitions);
  // This is an ASSERT so that the snapshot below is never taken of a failed or missing output
  // directory.
  ASSERT_EQ(runKelvarn({"-o", "out", "ok.kv"}, dir).status, 0);
  // The snapshot maps each file name directly under out to its contents. directory_iterator does
  // not descend into subdirectories.
  const auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      files[entry.path().filename().string()] = testing::readFile(entry.path());
    return files;
  };
  const auto before = snapshot();
  // -f together with the same out directory is expected to be refused all the same, with nothing
  // of the earlier output replaced.
  const auto r = runKelvarn({"-f", "-o", "out", "d.kv"}, dir);
  EXPECT_EQ(r.out,
            "\"d.kv\" (line 83, column 1): Generated functions share one name: A_new_new (new of A_new, new new of A); "
            "rename a type, tag or field, or change the function names with a % FunctionNaming statement\n"
            "\"d.kv\" (line 84, column 1): Tag name is also the name of a generated function: K_show in Z" +
                kTagHint + kStop);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const auto after = snapshot();
  // The map keeps its keys sorted, so these two vectors compare equal only when both runs left
  // exactly the same set of names. That catches any extra file, such as a temporary one left
  // beside the output.
  std::vector<std::string> beforeNames, afterNames;
  for (const auto& file : before) beforeNames.push_back(file.first);
  for (const auto& file : after) afterNames.push_back(file.first);
  EXPECT_EQ(afterNames, beforeNames);
  // Beyond the names, every file must keep its exact earlier contents. Checking count first keeps
  // at() from throwing when a file has disappeared.
  for (const auto& file : before)
    EXPECT_TRUE(after.count(file.first) && after.at(file.first) == file.second) << file.first;
  // The directory is removed whether or not an expectation failed, since failures are reported
  // only through the EXPECT messages.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvarn
