// The questions about the graph of the definitions: their answers on small
// graphs at the edges that decide them, and the work of answering them on a
// chain and on webs of types, which must grow no faster than the number of
// types.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/TypeGraph.hpp"
#include "support/EmittedParts.hpp"

namespace kelvarn {
namespace {

using testing::compileDefinitions;

// Runs `check` over the type environment of `text`.
void withEnv(const std::string& text, const std::function<void(const TypeEnv&)>& check) {
  compileDefinitions(text, Options{}, [&](const EmitterEnv&, const TypeEnv& env) { check(env); });
}

TypeRef typeOf(const TypeEnv& env, const std::string& name) { return TypeName{name, &env.byName.at(name)}; }

// A chain of `n` tagged types C0 -> C1 -> ..., the last holding an integer.
std::string chain(int n, const std::string& prefix = "C") {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const std::string self = prefix + std::to_string(i);
    const std::string next = i + 1 < n ? prefix + std::to_string(i + 1) : "int8";
    text += self + " ::= [TagNaming = {TYPE}_a] \"a" + self + "\" " + next + " | [TagNaming = {TYPE}_b] \"b" + self +
            "\" int8 ;\n";
  }
  return text;
}

// `count` fields of type `type`.
std::string fields(int count, const std::string& type) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " " + type;
  return out;
}

TEST(TypeGraph, AnswersAtTheEdges) {
  const std::string text = chain(9, "C") +
                           // a loop of two, reached from a type outside it
                           "L0 ::= \"l0\" L1 | \"m0\" int8 ;\n"
                           "L1 ::= \"l1\" L0 ;\n"
                           "Out ::= \"out\" L0 ;\n"
                           // a type that holds itself, through a container
                           "Self ::= \"self\" Selves | \"none\" ;\n"
                           "Selves ::= * Self ;\n"
                           // wide types: the looks at 4096 and one past
                           "Leaf ::= \"leaf\" int8 string ;\n"
                           "Wide ::= \"wide\"" +
                           fields(kShallowLooks - 1, "Leaf") +
                           " ;\n"
                           "Wider ::= \"wider\"" +
                           fields(kShallowLooks, "Leaf") +
                           " ;\n"
                           // a diamond: each level counts a type once
                           "Top ::= \"top\" Mid Mid | \"top2\" Side ;\n"
                           "Mid ::= \"mid\" Leaf Leaf ;\n"
                           "Side ::= \"side\" Leaf ;\n";
  struct Case {
    const char* type;
    bool unbounded, shallow;
  };
  const Case cases[] = {
      {"C8", false, true},   // one record
      {"C1", false, true},   // eight levels
      {"C0", false, false},  // nine levels
      {"L0", true, false},     {"L1", true, false},   {"Out", true, false},  {"Self", true, false},
      {"Selves", true, false}, {"Leaf", false, true}, {"Wide", false, true}, {"Wider", false, false},
      {"Top", false, true},    {"Mid", false, true},
  };
  withEnv(text, [&](const TypeEnv& env) {
    for (const Case& c : cases) {
      EXPECT_EQ(nestsWithoutBound(typeOf(env, c.type)), c.unbounded) << c.type;
      EXPECT_EQ(nestsShallow(typeOf(env, c.type)), c.shallow) << c.type;
    }
    EXPECT_FALSE(nestsWithoutBound(TypePrimInt{true, 8}));
    EXPECT_FALSE(nestsShallow(TypePrimString{}));
  });
}

// A web with every type in one loop: each type points at three others.
std::string loopWeb(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const auto at = [&](long j) { return " W" + std::to_string(j % n); };
    text += "W" + std::to_string(i) + " ::= [TagNaming = {TYPE}_a] \"aw" + std::to_string(i) + "\"" + at(i + 1) +
            at(2L * i + 1) + at(7L * i + 3) + " | [TagNaming = {TYPE}_b] \"bw" + std::to_string(i) + "\" int8 ;\n";
  }
  return text;
}

// Webs without loops, one per 1,000 types: eight layers of 125 types, each
// pointing at sixteen of the next layer, so that most types' levels take
// all the looks the shallow question has.
std::string layeredWebs(int n) {
  constexpr int kWidth = 125;
  std::string text;
  const auto name = [](int web, int layer, int i) {
    return "D" + std::to_string(web) + "_" + std::to_string(layer) + "_" + std::to_string(i);
  };
  for (int web = 0; web < n / (8 * kWidth); ++web)
    for (int layer = 0; layer < 8; ++layer)
      for (int i = 0; i < kWidth; ++i) {
        std::string body = " int8";
        if (layer < 7) {
          body.clear();
          for (int k = 0; k < 16; ++k) body += " " + name(web, layer + 1, (i * 16 + k * 5) % kWidth);
        }
        text += name(web, layer, i) + " ::= [TagNaming = {TYPE}_a] \"a" + name(web, layer, i) + "\"" + body + " ;\n";
      }
  return text;
}

std::uint64_t visitsOf(const std::string& text) {
  std::uint64_t visits = 0;
  withEnv(text, [&](const TypeEnv& env) { visits = env.graphVisits; });
  return visits;
}

// Four times the types take at most about four times the work.
TEST(TypeGraph, WorkGrowsWithTheTypes) {
  struct Shape {
    const char* name;
    std::string (*text)(int);
  };
  const Shape shapes[] = {
      {"chain", [](int n) { return chain(n); }},
      {"loop web", loopWeb},
      {"layered webs", layeredWebs},
  };
  for (const Shape& s : shapes) {
    const std::uint64_t small = visitsOf(s.text(1000)), large = visitsOf(s.text(4000));
    EXPECT_GT(small, 1000u) << s.name;
    EXPECT_LE(large, small * 4 + small / 10) << s.name << ": " << small << " visits, then " << large;
  }
}

}  // namespace
}  // namespace kelvarn
