// What the readers see of a definition's text form: literals as matched and
// which of them may match at one place, the characters a value may begin
// with, left-recursive alternatives, and the alternatives by first
// character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/TypeQueries.hpp"
#include "emitters/text/ReaderTables.hpp"
#include "emitters/text/TextForm.hpp"
#include "emitters/text/TextGrammar.hpp"
#include "support/EmittedParts.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

using namespace textform;

// Runs `check` on the type environment of `text`.
void withTypes(const std::string& text, const std::function<void(const TypeEnv&)>& check) {
  testing::emitCompiled(text, Options{}, [&](Emission&, const TypeEnv& env) { check(env); });
}

const TypeDefSpec& definition(const TypeEnv& env, const std::string& name) {
  for (const auto& d : env.defs)
    if (getTypeName(d) == name) return d;
  throw std::runtime_error("no type " + name);
}

const std::vector<Alternative>& alternativesOf(const TypeDefSpec& d) {
  return std::get<TypeDefNormal>(d.body.base()).alternatives;
}

std::string charsOf(const CharSet& set) {
  std::string out;
  for (unsigned c = 0; c < 256; ++c)
    if (set.test(c)) out += static_cast<char>(c);
  return out;
}

TEST(TextForm, LiteralsAsMatched) {
  EXPECT_EQ(readLiteral("  \tif"), "if");
  EXPECT_EQ(readLiteral(" "), "");
  EXPECT_TRUE(endsInWord("Import"));
  EXPECT_TRUE(endsInWord("a1"));
  EXPECT_FALSE(endsInWord("<="));
  EXPECT_FALSE(endsInWord(""));
}

// A literal that ends in a letter or digit is never taken from the front of
// a longer word; others are.
TEST(TextForm, WhichLiteralsMayMatchAtOnePlace) {
  const struct {
    const char *a, *b;
    bool overlap;
  } cases[] = {
      {"a", "a", true},
      {"a", "a1", false},
      {"a1", "a", false},
      {"a", "a:", true},
      {"<", "<=", true},
      {"in", "int", false},
      {"Import", "ImportFrom", false},
      {"a", "b", false},
      {"-", "->", true},
      {"Try", "TryStar", false},
      {"(", "((", true},
      {"x", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(literalsOverlap(c.a, c.b), c.overlap) << c.a << " " << c.b;
}

// The relations of a type's literals agree with the pairs compared one by
// one: equal literals, words that begin one another, and literals that end
// in a sign before more.
TEST(TextForm, RelationsOfLiteralsAsPairs) {
  const std::vector<std::vector<std::string_view>> lists = {
      {"a", "a1", "a", "<", "<=", "b"},
      {"in", "int", "i", "", "int", "x"},
      {"-", "->", "-", "->>", "z1", "z10", "z"},
      {"end", "endif", "e", "en", "end:", ""},
      {"", "", "q"},
  };
  for (const auto& literals : lists) {
    const LiteralRelations r = relateLiterals(literals);
    for (unsigned i = 0; i < literals.size(); ++i) {
      bool overlaps = false;
      unsigned last = LiteralRelations::kNone;
      for (unsigned j = 0; j < literals.size(); ++j) {
        if (j == i || literals[i].empty() || literals[j].empty()) continue;
        overlaps = overlaps || literalsOverlap(literals[i], literals[j]);
        if (literals[i].starts_with(literals[j]) || literals[j].starts_with(literals[i])) last = j;
      }
      EXPECT_EQ(r.overlaps[i], overlaps) << literals[i];
      EXPECT_EQ(r.lastRelated[i], last) << literals[i];
    }
  }
}

// One type with many alternatives: relating its literals takes work linear
// in them.
TEST(TextForm, RelatingManyLiteralsGrowsWithThem) {
  std::uint64_t work[2] = {0, 0};
  for (const int size : {5000, 20000}) {
    std::vector<std::string> texts;
    for (int i = 0; i < size; ++i) texts.push_back("a" + std::to_string(i));
    const std::vector<std::string_view> literals(texts.begin(), texts.end());
    const LiteralRelations r = relateLiterals(literals);
    EXPECT_TRUE(std::none_of(r.overlaps.begin(), r.overlaps.end(), [](bool o) { return o; }));
    EXPECT_EQ(r.lastRelated[1], static_cast<unsigned>(size == 5000 ? 1999 : 19999));  // a1 begins a1999
    work[size == 5000 ? 0 : 1] = r.work;
  }
  EXPECT_GT(work[0], 5000u);
  EXPECT_LE(work[1], work[0] * 5) << work[0] << " steps, then " << work[1];
}

// The text check's grammar and automaton take work linear in one type with
// many alternatives, one with many fields, and many macros: four times the
// size, within five times the work.
TEST(TextForm, WideShapesWorkGrowsWithThem) {
  struct Shape {
    const char* name;
    std::string (*text)(int);
  };
  const Shape shapes[] = {
      {"alternatives",
       [](int n) {
         std::string text = "Big ::= ";
         for (int i = 0; i < n; ++i)
           text += (i != 0 ? " | [TagNaming = t" : "[TagNaming = t") + std::to_string(i) + "] \"a" + std::to_string(i) +
                   "\" int32 {v}";
         return text + " ;\n";
       }},
      {"fields",
       [](int n) {
         std::string text = "Wide ::= [TagNaming = w] \"w\"";
         for (int i = 0; i < n; ++i) text += " int32 {f" + std::to_string(i) + "}" + (i % 3 == 0 ? " \",\"" : "");
         return text + " ;\n";
       }},
      {"macros",
       [](int n) {
         std::string text, uses = "U ::= ";
         for (int i = 0; i < n; ++i) {
           text += "M" + std::to_string(i) + " = int32 {v} string {s} ;\n";
           uses += (i != 0 ? " | [TagNaming = u" : "[TagNaming = u") + std::to_string(i) + "] \"u" + std::to_string(i) +
                   "\" M" + std::to_string(i);
         }
         return text + uses + " ;\n";
       }},
  };
  for (const Shape& s : shapes) {
    std::uint64_t work[2][2] = {};
    for (const int size : {5000, 20000})
      withTypes(s.text(size), [&](const TypeEnv& env) {
        work[size == 5000 ? 0 : 1][0] = textFirstWork(env.defs);
        work[size == 5000 ? 0 : 1][1] = textStateWork(env.defs);
      });
    EXPECT_GT(work[0][1], 5000u) << s.name;  // the states read every alternative and field
    for (int k = 0; k < 2; ++k) {
      EXPECT_LE(work[1][k], work[0][k] * 5)
          << s.name << " " << k << ": " << work[0][k] << " steps, then " << work[1][k];
    }
  }
}

const char* kDefinitions =
    "T ::= \"x\" int32 | [TagNaming = w] U ;\n"
    "U ::= [TagNaming = u] string | \"y\" ;\n"
    "L ::= * T ;\n"
    "M ::= \"\" | \"m\" ;\n"
    "E ::= E \"+\" int32 | [TagNaming = n] \" n\" int32 ;\n"
    "F ::= F | \"f\" ;\n"
    "G ::= [TagNaming = g] M \"!\" | [TagNaming = h] M L ;\n";

// Every tagged value may begin with '(' and with the N of NULL. The sets
// are the same decided on demand and decided once for the run.
TEST(TextForm, FirstCharacters) {
  withTypes(kDefinitions, [](const TypeEnv& env) {
    const struct {
      const char* type;
      const char* chars;
      bool nullable;
    } cases[] = {
        {"T", "\"(Nxy", false},
        {"U", "\"(Ny", false},
        {"L", "\"(N[xy", true},
        {"M", "(Nm", true},
        {"E", "(Nn", false},
        {"F", "(Nf", false},
        // what follows a value that may be empty counts too
        {"G", "!\"((N[mxy", true},
    };
    const auto check = [&](const char* when) {
      FirstSets first;
      for (const auto& c : cases) {
        const First f = first.ofType(definition(env, c.type).type);
        std::string expected = c.chars;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(charsOf(f.chars), expected) << c.type << " " << when;
        EXPECT_EQ(f.nullable, c.nullable) << c.type << " " << when;
      }
    };
    check("on demand");
    answerFirstSets(env.defs);
    for (const auto& c : cases) EXPECT_TRUE(definition(env, c.type).body.textStart.known) << c.type;
    check("for the run");
  });
}

// A chain whose types begin with the next type, the last with an integer.
std::string beginsWithNext(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const std::string self = "C" + std::to_string(i);
    const std::string next = i + 1 < n ? "C" + std::to_string(i + 1) : "int8";
    text += self + " ::= [TagNaming = {TYPE}_a] " + next + " int8 | [TagNaming = {TYPE}_b] \"b\" ;\n";
  }
  return text;
}

// A web of loops: each type begins with others, through a type that may be
// empty, and may itself be empty.
std::string beginsWithOthers(int n) { return testing::webOfTypesBeginningWithOthers(n); }

// Asks the FIRST set of every type in turn: four times the types take at
// most about four times the work, and the sets go the whole way. The
// grammar of the text check decides its own FIRST sets, and builds its
// states (every type's start state closes over the rest of a chain), in the
// same bound.
TEST(TextForm, FirstSetsWorkGrowsWithTheTypes) {
  struct Shape {
    const char* name;
    std::string (*text)(int);
    const char* type;   // the first
    const char* chars;  // of the first type
    bool nullable;
  };
  const Shape shapes[] = {
      {"chain", beginsWithNext, "C0", "(+-0123456789Nb", false},
      {"web", beginsWithOthers, "W0", "(Ncx", true},
  };
  for (const Shape& s : shapes) {
    std::uint64_t work[2] = {0, 0}, grammarWork[2] = {0, 0}, stateWork[2] = {0, 0};
    for (const int size : {1000, 4000})
      withTypes(s.text(size), [&](const TypeEnv& env) {
        FirstSets first;
        for (const auto& d : env.defs) first.ofType(d.type);
        const First f = first.ofType(definition(env, s.type).type);
        EXPECT_EQ(charsOf(f.chars), s.chars) << s.name << " " << size;
        EXPECT_EQ(f.nullable, s.nullable) << s.name << " " << size;
        work[size == 1000 ? 0 : 1] = first.work();
        grammarWork[size == 1000 ? 0 : 1] = textFirstWork(env.defs);
        stateWork[size == 1000 ? 0 : 1] = textStateWork(env.defs);
      });
    for (const std::uint64_t* w : {work, grammarWork, stateWork}) {
      EXPECT_GT(w[0], 1000u) << s.name;
      EXPECT_LE(w[1], w[0] * 4 + w[0] / 10) << s.name << ": " << w[0] << " steps, then " << w[1];
    }
  }
}

// The types of the compiler's benchmark: each tagged type of two
// alternatives holds the one before it, and every third type is a list of
// the one before.
std::string benchmarkTypes(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const std::string self = "T" + std::to_string(i), prev = "T" + std::to_string(i - 1);
    if (i % 3 == 2) {
      text += self + " ::= * " + prev + " ;\n";
      continue;
    }
    text += self + " ::= [TagNaming = {TYPE}_a] \"a" + std::to_string(i) + "\" int32 {x} string {s}" +
            (i > 0 ? " " + prev + " {r}" : std::string()) + " | [TagNaming = {TYPE}_b] \"b" + std::to_string(i) +
            "\" int64 {y} uint8 {z} ;\n";
  }
  return text;
}

// The automaton of the run's texts takes work linear in the types: four
// times the types take at most about four times the steps, within the
// budget (the readers get the automaton at both sizes).
TEST(TextForm, AutomatonWorkGrowsWithTheTypes) {
  std::uint64_t work[2] = {0, 0};
  for (const int size : {1000, 4000})
    withTypes(benchmarkTypes(size), [&](const TypeEnv& env) {
      EXPECT_NE(buildReaderTables(env.defs), nullptr) << size;
      work[size == 1000 ? 0 : 1] = textStateWork(env.defs);
    });
  EXPECT_GT(work[0], 1000u);
  EXPECT_LE(work[1], work[0] * 4 + work[0] / 10) << work[0] << " steps, then " << work[1];
}

// Every definition file of the repository gets the automaton: the budget
// is left to chains of types that all begin with one another.
TEST(TextForm, RepositoryDefinitionsGetTheAutomaton) {
  int files = 0;
  for (const char* dir : {"bench", "examples", "fuzz", "tests"})
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(KELVARN_SOURCE_DIR) / dir)) {
      if (entry.path().extension() != ".kv") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      withTypes(text.str(),
                [&](const TypeEnv& env) { EXPECT_NE(buildReaderTables(env.defs), nullptr) << entry.path(); });
      ++files;
    }
  EXPECT_GT(files, 30);
}

// States of one kernel are one state where that decides the same: a type
// nested in places that its outer values tell apart by the closer after it
// (start, accept, after "<", "q", the first X, ",", the second X, ">" and
// "]") and the benchmark's syntax trees get one state per kernel, where
// keeping the lookaheads of every place apart takes 23 and 2,146.
TEST(TextForm, StatesOfOneKernelAreOneWhereThatDecidesTheSame) {
  std::ifstream in(std::filesystem::path(KELVARN_SOURCE_DIR) / "bench" / "text" / "ast.kv");
  std::stringstream ast;
  ast << in.rdbuf();
  const struct {
    std::string definitions;
    std::size_t states;
  } cases[] = {
      {"X ::= [TagNaming = x1] \"<\" X \",\" X \">\" | [TagNaming = x2] \"<\" X \",\" X \"]\" | \"q\" ;\n", 9},
      {ast.str(), 706},
  };
  for (const auto& c : cases)
    withTypes(c.definitions, [&](const TypeEnv& env) {
      EXPECT_EQ(buildReaderTables(env.defs)->states.size(), c.states) << c.definitions.substr(0, 40);
    });
}

// An alternative without literal that begins with its own type extends a
// value of the type when more is read after that first field.
TEST(TextForm, LeftRecursiveAlternatives) {
  withTypes(kDefinitions, [](const TypeEnv& env) {
    const auto& e = definition(env, "E");
    const auto& f = definition(env, "F");
    EXPECT_TRUE(isLeftRecursive(e.type, alternativesOf(e)[0]));
    EXPECT_FALSE(isSelfFirst(e.type, alternativesOf(e)[1]));
    EXPECT_TRUE(isSelfFirst(f.type, alternativesOf(f)[0]));
    EXPECT_FALSE(isLeftRecursive(f.type, alternativesOf(f)[0]));
  });
}

// The alternatives that may begin at a character, in declaration order: a
// literal by its first character, an alternative without literal where its
// fields may begin; the left-recursive ones are never dispatched to.
TEST(TextForm, AlternativesByFirstCharacter) {
  withTypes(kDefinitions + std::string("P ::= \"(\" int8 \")\" | \"x\" | [TagNaming = q] int8 ;\n"),
            [](const TypeEnv& env) {
              FirstSets first;
              const struct {
                const char* type;
                char c;
                std::vector<unsigned> alternatives;
              } cases[] = {
                  {"T", 'x', {0}},       {"T", 'y', {1}},    {"T", '"', {1}}, {"T", 'z', {}},
                  {"E", 'n', {1}},       {"M", 'm', {0, 1}}, {"M", 'z', {0}}, {"F", 'f', {1}},
                  {"P", '(', {0, 2, 3}}, {"P", '7', {2}},    {"P", 'x', {1}},
              };
              for (const auto& c : cases) {
                const auto& d = definition(env, c.type);
                const Dispatch dispatch = dispatchOf(d.type, alternativesOf(d), first);
                EXPECT_EQ(dispatch.lists[dispatch.listOf[static_cast<unsigned char>(c.c)]], c.alternatives)
                    << c.type << " " << c.c;
              }
              const auto& p = definition(env, "P");
              EXPECT_TRUE(dispatchOf(p.type, alternativesOf(p), first).parenLiteral);
            });
}

}  // namespace
}  // namespace kelvarn
