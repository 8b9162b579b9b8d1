// Definitions whose names come close to those the check of generated names
// refuses are accepted, and their libraries build with the generated
// Makefile.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
using testing::freshDir;
using testing::runKelvarn;
using testing::writeFile;

// Names that are close to the refused ones but give working C still pass:
// a tag spelled like a library name in another case, a field named like a
// method, tags shared through a tag naming statement, the largest TLV
// number, a container whose tag is its own name, and tags named like the
// decoders' locals and other types' parameters, which no tag switch sees.
TEST(GeneratedNameCheck, InputsThatGiveWorkingCPass) {
  const std::vector<const char*> inputs = {
      "% TagNaming = {Type}_{Tag} ;\n"
      "A ::= \"circle\" string {gettag} int8 {show} | \"Null\" | [tlvtype = 0x7FFFFFFF] \"Exit\" ;\n"
      "B ::= \"circle\" | \"tags\" ;\n"
      "Xs ::= * A ;\n",
      "C ::= \"ofs\" int8 string C Cs | \"base\" | \"left\" | \"Head\" | \"read_step\" | \"GC_anything\" | \"sw\"\n"
      "  | \"sw_obj\" | \"sw_chunk\" | \"sw_state\" | \"sw_depth\" | \"next\" | \"stop\" ;\n"
      "Cs ::= * C ;\n",
      // Fields named like the library's functions and the generated code's
      // locals are members only; a macro of several fields named at its use
      // names them apart; the chunk's members may be fields of a tagged type.
      "P = int32 {x} int32 ;\nPos = int32 {lineno} int32 {col} ;\n"
      "Line ::= \"line\" P {from} P {to} | \"at\" Pos {pos} int8 {length} int8 {index} string {free} ;\n"
      "Node ::= \"n\" Node {next} Node {prev} int8 {chunk_num} | \"end\" ;\n",
      "% FieldNaming = f{index} ;\nT ::= \"a\" int8 int8 | \"b\" ;\n"};
  for (const char* definitions : inputs) {
    const auto dir = freshDir("names-pass");
    writeFile(dir / "d.kv", definitions);
    const auto r = runKelvarn({"-o", "out", "d.kv"}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    const auto made = testing::shell("make -s -C out", dir);
    EXPECT_EQ(made.status, 0) << definitions << made.out;
    EXPECT_TRUE(fs::exists(dir / "out" / "generated.a"));
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace kelvarn
