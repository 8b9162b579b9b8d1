// End to end: the readers of a generated library on integers at their
// limits, on long and deep texts with an 8 MB stack, and on random values
// printed and read back; each plainly and under the address and
// undefined-behaviour sanitizers (the integer limits also as a 32-bit
// build where one can be run).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/text/e2e/";

class ReadLibrary : public LibraryBuild {
 protected:
  // Builds `program` against the library (with `cflags`) and runs it with
  // `arguments` on a stack of 8 MB.
  testing::RunResult runOn8MbStack(const std::string& program, const std::string& cflags,
                                   const std::string& arguments) {
    auto built = link(kE2eDir + program, cflags);
    EXPECT_EQ(built.status, 0) << built.out;
    if (built.status != 0) return built;
    return shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./user " + arguments, dir);
  }
};

// The programs and what each prints when all its checks hold:
// - integers at and just past both limits of every width, alone, in a list
//   and as a field: the value, or a failure where the number begins;
// - a million list elements read whole; 100,000 nested parentheses, tagged
//   values and brackets fail inside the text instead of overflowing the
//   stack;
// - random values with every field kind print, read back, compare equal
//   and print the same text.
struct Program {
  const char* source;
  const char* passed;
};
constexpr Program kPrograms[] = {
    {"ranges_user.c", "ranges user: all checks passed"},
    {"stress_user.c", "stress user: all checks passed"},
    {"roundtrip_user.c", "roundtrip user: 3000 values checked"},
};

// The stress program reads values nested at and just past a nesting limit
// the library is built with; by default the limit lies beyond anything a
// program can build, so this build sets one.
TEST_F(ReadLibrary, ReadersHoldPlainAndSanitized) {
  const std::string limit = " -DTLV_DECODE_MAX_DEPTH=2000";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "rich.kv"));
  ASSERT_NO_FATAL_FAILURE(make(limit));
  for (const auto& p : kPrograms) {
    auto run = runOn8MbStack(p.source, limit, "");
    EXPECT_EQ(run.status, 0) << p.source << ":\n" << run.out;
    EXPECT_NE(run.out.find(p.passed), std::string::npos) << p.source << ":\n" << run.out;
  }
  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags + limit));
  for (const auto& p : kPrograms) {
    auto run = runOn8MbStack(p.source, kSanitizeFlags + limit, "");
    EXPECT_EQ(run.status, 0) << p.source << " (sanitized):\n" << run.out;
    EXPECT_NE(run.out.find(p.passed), std::string::npos) << p.source << " (sanitized):\n" << run.out;
  }
}

// int32 and uint32 are 4-byte longs in a 32-bit build: the integer table
// holds there too.
TEST_F(ReadLibrary, IntegerRangesInA32BitBuild) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "rich.kv"));
  expectPasses32(kE2eDir + "ranges_user.c", "ranges user: all checks passed");
}

// Texts made to be read in many ways (adversarial_user.c): the reader's
// work stays within a fixed multiple of their length, plainly and under the
// sanitizers; with each of the reader's allocations failing in turn a read
// fails cleanly or gives the value it gives without failures; and with a
// nesting limit above a million, a tree a million deep reads on the default
// stack and on a thread with a stack of 256 KiB.
TEST_F(ReadLibrary, AdversarialTextsTakeLinearWork) {
  const std::string passed = "adversarial user: all checks passed";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "adversarial.kv"));
  struct Run {
    std::string cflags, mode;
  };
  const Run runs[] = {
      {"-O2", "work"},
      {std::string(kSanitizeFlags), "work"},
      {std::string(kSanitizeFlags) + " -DTEXTREAD_TEST_ALLOCATION", "alloc"},
      {"-O2 -DTLV_DECODE_MAX_DEPTH=2000000", "deep"},
  };
  for (const Run& r : runs) {
    ASSERT_NO_FATAL_FAILURE(make(r.cflags));
    auto run = runOn8MbStack("adversarial_user.c", r.cflags, r.mode);
    EXPECT_EQ(run.status, 0) << r.cflags << " " << r.mode << ":\n" << run.out;
    EXPECT_NE(run.out.find(passed), std::string::npos) << r.cflags << " " << r.mode << ":\n" << run.out;
  }
}

// Families whose printed texts a reader that tries one way after another
// reads in exponential time or misreads (families.kv), nested 1, 1,000 and
// 100,000 deep: they read back, and the reader's tokens and reductions stay
// within a fixed multiple of the text's length, plainly and under the
// sanitizers.
TEST_F(ReadLibrary, FamiliesReadBackInLinearWork) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "families.kv"));
  expectPassesPlainAndSanitized(kE2eDir + "families_user.c", "families user: all checks passed");
}

// A chain of 100 types that begin with one another beside the families of
// families.kv: the families read back as alone (families_user.c, 1, 1,000
// and 100,000 deep, in linear work), and so do the chain's types, each only
// as itself (chain_user.c), plainly and under the sanitizers.
TEST_F(ReadLibrary, ChainOfTypesBesideTheFamiliesReadsBack) {
  constexpr int kTypes = 100;
  std::ifstream families(kE2eDir + "families.kv");
  std::stringstream definitions;
  definitions << families.rdbuf();
  std::string types = "#define TYPES " + std::to_string(kTypes) + "\n";
  std::string tables[5] = {"make_a", "make_b", "show", "read", "isequal"};
  for (int i = 0; i < kTypes; ++i) {
    const std::string t = "T" + std::to_string(i), next = "T" + std::to_string(i + 1);
    definitions << t << " ::= [TagNaming = {TYPE}_a] " << (i + 1 < kTypes ? next : std::string("\"w\"")) << " \"a" << i
                << "z\" | [TagNaming = {TYPE}_b] \"x" << i << "z\" ;\n";
    types += "#include \"" + t + ".h\"\n";
    if (i + 1 < kTypes)
      types += "static void *make_a" + t + "(void *v) { return " + t + "_newset_" + t + "_a(cx, v); }\n";
    types += "static void *make_b" + t + "(void) { return " + t + "_newset_" + t + "_b(cx); }\n" +
             "static struct QLstring *show" + t + "(void *v) { return " + t + "_show(cx, v); }\n" +
             "static const char *read" + t + "(const char *s, void **v) { union " + t +
             " *x = *v; const char *r = " + t + "_read(cx, s, &x, NULL); *v = x; return r; }\n" + "static int isequal" +
             t + "(void *a, void *b) { return " + t + "_isequal(cx, a, b); }\n";
    for (std::size_t k = i + 1 < kTypes ? 0 : 1; k < std::size(tables); ++k)
      tables[k] += std::string(i == 0 ? "[] = {" : ", ") + tables[k].substr(0, tables[k].find('[')) + t;
  }
  const char* kinds[5] = {"void *(*const ", "void *(*const ", "struct QLstring *(*const ", "const char *(*const ",
                          "int (*const "};
  const char* params[5] = {")(void *)", ")(void)", ")(void *)", ")(const char *, void **)", ")(void *, void *)"};
  for (int k = 0; k < 5; ++k) {
    const std::size_t open = tables[k].find('[');
    types += std::string("static ") + kinds[k] + tables[k].substr(0, open) + "[]" + params[k] +
             tables[k].substr(open + 2) + "};\n";
  }
  testing::writeFile(dir / "chain.kv", definitions.str());
  testing::writeFile(dir / "chain_types.h", types);
  ASSERT_NO_FATAL_FAILURE(generate("chain.kv"));
  for (const std::string cflags : {"-O", testing::kSanitizeFlags}) {
    const auto built = shell("make -C lib clean && make -C lib -j3 CFLAGS='" + cflags + "'", dir);
    ASSERT_EQ(built.status, 0) << built.out;
    for (const auto& [program, passed] : {std::pair{"families_user.c", "families user: all checks passed"},
                                          std::pair{"chain_user.c", "chain user: all checks passed"}}) {
      const auto run = runOn8MbStack(program, cflags + " -I .", "");
      EXPECT_EQ(run.status, 0) << program << " " << cflags << ":\n" << run.out;
      EXPECT_NE(run.out.find(passed), std::string::npos) << program << " " << cflags << ":\n" << run.out;
    }
  }
}

// Beside a web of types past the automaton's budget, read by the reader
// that goes back, W and S read by the automaton (pastbudget_user.c):
// printed texts read back, and a text whose last closer is neither fails
// cleanly in work and memory in proportion to its length. The process's
// memory is measured without the sanitizers.
TEST_F(ReadLibrary, PastTheBudgetReadsInLinearWorkAndMemory) {
  std::string definitions = testing::webOfTypesBeginningWithOthers(100);
  definitions +=
      "W ::= [TagNaming = w1] \"<\" string W \">\" | [TagNaming = w2] \"<\" string W \"]\" | [TagNaming = wq] "
      "\"q\" ;\n"
      "S ::= [TagNaming = si] \"if\" S | [TagNaming = sie] \"if\" S \"else\" S | [TagNaming = sx] \"x\" ;\n";
  testing::writeFile(dir / "pastbudget.kv", definitions);
  ASSERT_NO_FATAL_FAILURE(generate("pastbudget.kv"));
  const auto built = shell("make -C lib -j3 CFLAGS=-O0", dir);
  ASSERT_EQ(built.status, 0) << built.out;
  const auto run = runOn8MbStack("pastbudget_user.c", "-O0", "");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("past budget user: all checks passed"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelvarn
