// Definitions whose generated C names clash, or whose TLV numbers cannot be
// decoded, are refused before anything is written: one message per clash
// with the definition's position, then "Stop Compilation at:
// checkGeneratedNames", status 1 and an empty output directory. The -d
// listing still shows them, and inputs that give working C pass.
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

// Ends every expected tag message: the hint carries the line's newline, so each tag case's
// expected text is the message with no newline, followed by this constant.
const std::string kTagHint =
    "; rename the tag, or name the tags with a tag naming statement such as % TagNaming = {Type}_{Tag} ; "
    "(see the README)\n";
// Printed once, after all of a run's messages, so each case expects exactly its messages followed
// by this line and nothing else on stdout.
const std::string kStop = "Stop Compilation at: checkGeneratedNames\n";

// One input that the check must refuse: `what` labels failures, `definitions` becomes d.kv, and
// `messages` is the whole expected stdout ahead of kStop.
struct Refused {
  const char* what;
  const char* definitions;
  std::string messages;  // before the "Stop Compilation at:" line
};

// Every case is run twice, once to stdout and once with -o, and each run must print the same
// messages, end with status 1 and write nothing to stderr.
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
       "    | \"exit\" | \"NULL\" | \"funcs\" | \"QLstring_new\" | \"GC_anything\" | \"x\" | \"INT_MAX\" ;\n",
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
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: GC_anything in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: x in F" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: INT_MAX in F" + kTagHint},
      {"tags hidden by the appending printers' and encoders' locals, named like a reader's step or the reader "
       "machine",
       "J ::= \"head\" int8 | \"tail\" | \"total\" | \"int32_read_at\" | \"J_read_step\" | \"textread_step\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: head in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: tail in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: total in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is used by the generated library: textread_step in J" + kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also the name of a generated function: J_read_step in J" +
           kTagHint +
           "\"d.kv\" (line 1, column 1): Tag name is also the name of a generated function: int32_read_at in J" +
           kTagHint},
      {"a tag named like a generated function", "H ::= \"H_show\" | \"h\" ;\n",
       "\"d.kv\" (line 1, column 1): Tag name is also the name of a generated function: H_show in H" + kTagHint},
      {"type names that C or the library use", "GCfunc ::= \"g\" ;\nTags ::= \"t\" ;\n",
       "\"d.kv\" (line 1, column 1): Type name is used by the generated library: GCfunc; rename the type\n"
       "\"d.kv\" (line 2, column 1): Type name is used by the generated library: Tags; rename the type\n"},
      {"two functions of two types with one C name", "A_new ::= * int8 ;\nA ::= \"new\" | \"b\" ;\n",
       "\"d.kv\" (line 2, column 1): Generated functions share one name: A_new_new (new of A_new, new new of A); "
       "rename a type, tag or field, or change the function names with a % FunctionNaming statement\n"},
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
  // Each case gets a fresh directory, so an `out` left by one case cannot hide a write by another.
  for (const auto& c : cases) {
    const auto dir = freshDir("names");
    writeFile(dir / "d.kv", c.definitions);
    // false runs with -o out, true without it; both must give identical text and status.
    for (const bool toStdout : {false, true}) {
      const auto r = toStdout ? runKelvarn({"d.kv"}, dir) : runKelvarn({"-o", "out", "d.kv"}, dir);
      EXPECT_EQ(r.out, c.messages + kStop) << c.what;
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err, "") << c.what;
    }
    // fs::is_empty throws when the path does not exist, so this needs `out` to be present after
    // the -o run and to hold no file.
    EXPECT_TRUE(fs::is_empty(dir / "out")) << c.what;
    // The listing shows the definitions as they were parsed.
    const auto listed = runKelvarn({"-d", "d.kv"}, dir);
    EXPECT_EQ(listed.status, 0) << c.what << listed.out;
    EXPECT_NE(listed.out.find(" ::="), std::string::npos) << c.what;
    // Removed only after all checks of the case, so the next freshDir starts empty.
    fs::remove_all(dir);
  }
}

// Clashes between types far apart in the input are found as well, and a
// refused run over an earlier output (-f) leaves every file of it as it was,
// with no temporary file beside them.
TEST(GeneratedNameCheck, ClashesFarApartLeaveAnEarlierOutputAsItWas) {
  std::string definitions = "K ::= \"k\" ;\nA_new ::= * int8 ;\n";
  for (int i = 0; i < 80; ++i) definitions += "F" + std::to_string(i) + " ::= \"f" + std::to_string(i) + "\" int8 ;\n";
  definitions += "A ::= \"new\" | \"b\" ;\nZ ::= \"K_show\" ;\n";
  const auto dir = freshDir("names-far");
  // Holds only the first two definitions, which clash with nothing on their own, so this run
  // builds the earlier output that the refused run must leave alone.
  writeFile(dir / "ok.kv", "K ::= \"k\" ;\nA_new ::= * int8 ;\n");
  writeFile(dir / "d.kv", definitions);
  ASSERT_EQ(runKelvarn({"-o", "out", "ok.kv"}, dir).status, 0);
  // Maps the file name to its contents for the entries directly inside `out`; the directory
  // iterator does not descend into subdirectories.
  const auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      files[entry.path().filename().string()] = testing::readFile(entry.path());
    return files;
  };
  const auto before = snapshot();
  // -f together with -o over the existing `out`: even when writing over it is allowed, the refusal
  // must come before anything is written.
  const auto r = runKelvarn({"-f", "-o", "out", "d.kv"}, dir);
  // A_new_new is found although its two types are 81 lines apart, and K_show although K is the
  // first definition and Z the last.
  EXPECT_EQ(r.out,
            "\"d.kv\" (line 83, column 1): Generated functions share one name: A_new_new (new of A_new, new new of A); "
            "rename a type, tag or field, or change the function names with a % FunctionNaming statement\n"
            "\"d.kv\" (line 84, column 1): Tag name is also the name of a generated function: K_show in Z" +
                kTagHint + kStop);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const auto after = snapshot();
  // Comparing the name lists in the map's sorted order catches any extra file, such as a temporary
  // left beside the outputs, as well as any missing one.
  std::vector<std::string> beforeNames, afterNames;
  for (const auto& file : before) beforeNames.push_back(file.first);
  for (const auto& file : after) afterNames.push_back(file.first);
  EXPECT_EQ(afterNames, beforeNames);
  // Every file must keep its exact earlier contents, not just its name.
  for (const auto& file : before)
    EXPECT_TRUE(after.count(file.first) && after.at(file.first) == file.second) << file.first;
  fs::remove_all(dir);
}

// Names that are close to the refused ones but give working C still pass:
// a tag spelled like a library name in another case, a field named like a
// method, tags shared through a tag naming statement, the largest TLV
// number, a container whose tag is its own name, and tags named like the
// decoders' locals, which no tag switch sees.
TEST(GeneratedNameCheck, InputsThatGiveWorkingCPass) {
  // Each input is built with make, not only checked, so a clash that the check lets through would
  // show up as a failed compile. "Null", "Exit" and "tags" differ only in case from the refused
  // NULL, exit and the type Tags. gettag is a field here, where it was refused as a tag.
  const std::vector<const char*> inputs = {
      "% TagNaming = {Type}_{Tag} ;\n"
      "A ::= \"circle\" string {gettag} int8 {show} | \"Null\" | [tlvtype = 0x7FFFFFFF] \"Exit\" ;\n"
      "B ::= \"circle\" | \"tags\" ;\n"
      "Xs ::= * A ;\n",
      "C ::= \"size\" int8 string C Cs | \"depth\" | \"ofs\" | \"Head\" | \"read_step\" ;\n"
      "Cs ::= * C ;\n"};
  for (const char* definitions : inputs) {
    const auto dir = freshDir("names-pass");
    writeFile(dir / "d.kv", definitions);
    // An accepted input must print nothing to stdout.
    const auto r = runKelvarn({"-o", "out", "d.kv"}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    // Also requires the library archive to be produced, so a make that succeeds without building
    // anything still fails the test.
    const auto made = testing::shell("make -s -C out", dir);
    EXPECT_EQ(made.status, 0) << definitions << made.out;
    EXPECT_TRUE(fs::exists(dir / "out" / "generated.a"));
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace kelvarn
