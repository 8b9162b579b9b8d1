// A program holds one generated library. The libraries of two runs (two
// definition files compiled apart), each built into its archive, fail to
// link into one program, with a message that names the rule, under gcc and
// clang and in either order; their values would mix otherwise. The library
// of one run of the same two files links from its archive, from its objects
// and as a shared object, also with -w, and runs. The mark of a run that
// tells two runs apart is equal for equal definitions wherever they were
// written.
#include <gtest/gtest.h>

#include <sstream>

#include "emitters/types/RunStamp.hpp"
#include "frontend/BuildTypeModel.hpp"
#include "frontend/Checks.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Parser.hpp"
#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::LibraryBuild;
using testing::runKelvarn;
using testing::RunResult;
using testing::shell;
using testing::shellQuote;

const std::string kLinkDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/types/link/";
const char* const kRule = "kelvarn_link_one_library_per_program";

class OneLibrary : public LibraryBuild {
 protected:
  // Writes the library of the definition files `files` (of kLinkDir) into
  // dir/`lib` in one run.
  void generateInto(const std::string& lib, const std::vector<std::string>& files,
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", lib});
    for (const auto& f : files) args.push_back(kLinkDir + f);
    auto r = runKelvarn(args, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // Builds dir/`lib`/generated.a with its Makefile and `compiler`.
  void makeWith(const std::string& lib, const std::string& compiler, const std::string& cflags) {
    auto r =
        shell("make -C " + lib + " clean && make -C " + lib + " CC=" + compiler + " CFLAGS=" + shellQuote(cflags), dir);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // Compiles the program's three files with `compiler`: the part that uses
  // the points against the headers of `ptsLib`, the part that uses the
  // integers against those of `intsLib`.
  void compileProgram(const std::string& compiler, const std::string& ptsLib, const std::string& intsLib) {
    const std::string cc = compiler + " -std=c99 -Wall -Wextra -pedantic -Werror -c ";
    for (const auto& [source, lib] : {std::pair{"pts_part", ptsLib}, {"ints_part", intsLib}, {"main", ptsLib}}) {
      auto r = shell(cc + "-I " + lib + " -o " + source + ".o " + shellQuote(kLinkDir + source + ".c"), dir);
      ASSERT_EQ(r.status, 0) << source << "\n" << r.out;
    }
  }

  // Links the program's objects with `libraries` into dir/prog.
  RunResult linkProgram(const std::string& compiler, const std::string& libraries) {
    return shell(compiler + " -o prog main.o pts_part.o ints_part.o " + libraries, dir);
  }

  // cc, and clang where it is installed.
  std::vector<std::string> compilers() {
    std::vector<std::string> out{"cc"};
    if (shell("command -v clang", dir).status == 0) out.push_back("clang");
    return out;
  }
};

TEST_F(OneLibrary, TheLibrariesOfTwoRunsFailToLinkNamingTheRule) {
  ASSERT_NO_FATAL_FAILURE(generateInto("pts", {"pts.kv"}));
  ASSERT_NO_FATAL_FAILURE(generateInto("ints", {"ints.kv"}));
  for (const std::string& compiler : compilers()) {
    for (const char* lib : {"pts", "ints"}) ASSERT_NO_FATAL_FAILURE(makeWith(lib, compiler, "-O0"));
    ASSERT_NO_FATAL_FAILURE(compileProgram(compiler, "pts", "ints"));
    // The system's linker, and lld where installed.
    std::vector<std::string> linkers{compiler};
    if (shell("command -v ld.lld", dir).status == 0) linkers.push_back(compiler + " -fuse-ld=lld");
    for (const std::string& linker : linkers)
      for (const char* archives : {"pts/generated.a ints/generated.a", "ints/generated.a pts/generated.a"}) {
        auto r = linkProgram(linker, archives);
        EXPECT_NE(r.status, 0) << linker << " " << archives << "\n" << r.out;
        EXPECT_NE(r.out.find(kRule), std::string::npos) << linker << " " << archives << "\n" << r.out;
      }
  }
}

TEST_F(OneLibrary, TheLibraryOfOneRunLinksFromItsArchiveItsObjectsOrASharedObject) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-w"}}) {
    const std::string label = options.empty() ? "plain" : "-w";
    std::filesystem::remove_all(dir / "lib");
    ASSERT_NO_FATAL_FAILURE(generateInto("lib", {"pts.kv", "ints.kv"}, options));
    ASSERT_NO_FATAL_FAILURE(makeWith("lib", "cc", "-O -g -fPIC"));
    auto shared = shell("cc -shared -o lib/libone.so lib/*.o", dir);
    ASSERT_EQ(shared.status, 0) << shared.out;
    ASSERT_NO_FATAL_FAILURE(compileProgram("cc", "lib", "lib"));
    for (const char* libraries : {"lib/generated.a", "lib/*.o", "-L lib -lone -Wl,-rpath,'$ORIGIN/lib'"}) {
      auto built = linkProgram("cc", libraries);
      ASSERT_EQ(built.status, 0) << label << " " << libraries << "\n" << built.out;
      auto run = shell("./prog", dir);
      EXPECT_EQ(run.status, 0) << label << " " << libraries << "\n" << run.out;
      EXPECT_EQ(run.out, "points 100000 ints 100000\n") << label << " " << libraries;
    }
  }
}

// The mark of the run of `text`, read as the file `file`.
std::string stampOf(const std::string& text, const std::string& file = "types.kv") {
  const auto stmts = parseDefinitions(text, file);
  std::ostringstream messages;
  const auto [names, rules] = extractNamings(false, stmts);
  const auto env = buildTypeEnv(rules, checkDefinitions(stmts, messages));
  return runStamp(env->defs);
}

TEST(RunStamp, EqualForEqualDefinitionsWhereverWrittenAndOtherwiseNot) {
  const std::string base = "Pt ::= \"pt\" int32 {x} int32 {y} ;\nPts ::= * Pt ;\n";
  const std::string stamp = stampOf(base);
  EXPECT_EQ(stamp.size(), 16u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789abcdef"), std::string::npos) << stamp;
  EXPECT_EQ(stampOf(base, "elsewhere/other.kv"), stamp);
  EXPECT_EQ(stampOf("-- a comment moves the definitions\n\n  " + base), stamp);
  struct Case {
    const char* change;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"a field's type", "Pt ::= \"pt\" int64 {x} int32 {y} ;\nPts ::= * Pt ;\n"},
           {"a field's name", "Pt ::= \"pt\" int32 {x} int32 {z} ;\nPts ::= * Pt ;\n"},
           {"a tag", "Pt ::= \"point\" int32 {x} int32 {y} ;\nPts ::= * Pt ;\n"},
           {"a tag naming statement", "% TagNaming = {Type}_{Tag} ;\n" + base},
           {"a TLV number", "Pt ::= [tlvtype = 7] \"pt\" int32 {x} int32 {y} ;\nPts ::= * Pt ;\n"},
           {"one more type", base + "Ints ::= * int32 ;\n"},
       })
    EXPECT_NE(stampOf(c.text), stamp) << c.change;
}

}  // namespace
}  // namespace kelvarn
