// A program holds one generated library. The libraries of two runs (two
// definition files compiled apart) fail to link into one program, with a
// first message that names the rule, or, where one of them is a shared
// object, stop at the program's first context with a message naming both
// runs; their values would mix otherwise. The library
// of one run of the same two files links from its archive, from its objects
// and as a shared object, also with -w, and runs. The mark of a run that
// tells two runs apart is equal for equal definitions wherever they were
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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
const char* const kRule = "kelvarn_link_one_library_per_program_";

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

// How a library goes into the program: its archive, its objects, or a
// shared object built from them.
enum class Form { kArchive, kObjects, kShared };

// The linker's arguments for the library in dir/`lib` taken as `form`.
std::string libraryArgs(const std::string& lib, Form form) {
  switch (form) {
    case Form::kArchive:
      return lib + "/generated.a";
    case Form::kObjects:
      return lib + "/*.o";
    case Form::kShared:
      return "-L " + lib + " -l" + lib + " -Wl,-rpath,'$ORIGIN/" + lib + "'";
  }
  return "";
}

std::string stampOf(const std::string& text, const std::string& file = "types.kv");

// The libraries of two runs in one program, in every way a program can take
// them, either way round, with either linker, with and without -w: where
// both are linked in statically the link fails and the linker's first line
// names the rule; where one is a shared object the program links and its
// first context stops with one line naming both runs.
TEST_F(OneLibrary, TheLibrariesOfTwoRunsNeverMeetUnnoticed) {
  const auto read = [](const std::string& file) {
    std::ifstream in(kLinkDir + file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string ptsRun = stampOf(read("pts.kv")), intsRun = stampOf(read("ints.kv"));
  for (const std::string& compiler : compilers()) {
    // The system's linker, and lld where installed.
    std::vector<std::string> linkers{compiler};
    if (shell("command -v ld.lld", dir).status == 0) linkers.push_back(compiler + " -fuse-ld=lld");
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-w"}}) {
      for (const char* lib : {"pts", "ints"}) {
        std::filesystem::remove_all(dir / lib);
        ASSERT_NO_FATAL_FAILURE(generateInto(lib, {std::string(lib) + ".kv"}, options));
        ASSERT_NO_FATAL_FAILURE(makeWith(lib, compiler, "-O -g -fPIC"));
        auto shared = shell(compiler + " -shared -o " + lib + "/lib" + lib + ".so " + lib + "/*.o", dir);
        ASSERT_EQ(shared.status, 0) << shared.out;
      }
      ASSERT_NO_FATAL_FAILURE(compileProgram(compiler, "pts", "ints"));
      for (const std::string& linker : linkers)
        for (const Form first : {Form::kArchive, Form::kObjects, Form::kShared})
          for (const Form second : {Form::kArchive, Form::kObjects, Form::kShared})
            for (const bool ptsFirst : {true, false}) {
              const std::string pts = libraryArgs("pts", first), ints = libraryArgs("ints", second);
              const std::string libraries = ptsFirst ? pts + " " + ints : ints + " " + pts;
              const std::string label = linker + (options.empty() ? "" : " -w") + ": " + libraries;
              std::filesystem::remove(dir / "prog");
              auto built = linkProgram(linker, libraries);
              if (first != Form::kShared && second != Form::kShared) {
                EXPECT_NE(built.status, 0) << label << "\n" << built.out;
                const std::string firstLine = built.out.substr(0, built.out.find('\n'));
                EXPECT_NE(firstLine.find(kRule), std::string::npos) << label << "\n" << built.out;
                continue;
              }
              ASSERT_EQ(built.status, 0) << label << "\n" << built.out;
              // A program that mixed the runs' values would not end.
              auto run = shell("timeout 60 ./prog", dir);
              EXPECT_NE(run.status, 0) << label;
              EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << label << "\n" << run.out;
              EXPECT_EQ(run.out.rfind("GC_context_new: ", 0), 0u) << label << "\n" << run.out;
              for (const std::string& run_ : {ptsRun, intsRun})
                EXPECT_NE(run.out.find(run_), std::string::npos) << label << "\n" << run.out;
            }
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
std::string stampOf(const std::string& text, const std::string& file) {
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
