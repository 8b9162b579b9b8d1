// Random values of every type of every.kv printed and read back, encoded
// and decoded back, through the program that kelvarn_roundtrip writes: with
// gcc, and under the address and undefined-behaviour sanitizers with gcc
// and clang, on fixed seeds; deep values, absent lists and values that hold
// themselves likewise; and, with the reader's work checked, the types of
// late.kv, whose alternatives part only after a nested value.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;
using testing::shellQuote;

const std::string kEvery = std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/every.kv";
const std::string kLate = std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/late.kv";

class RoundTrip : public LibraryBuild {
 protected:
  // Writes the program for the library in lib (generated with `options`),
  // builds both with `cc` and `cflags`, and runs it on `seeds` at `size`,
  // once with each of the program's `checks` (options: deep values, absent
  // lists, values that hold themselves, a small stack).
  void expectRoundTrips(const std::string& cc, const std::string& cflags, const std::vector<int>& seeds, int size,
                        const std::vector<std::string>& checks = {""}) {
    auto written = shell(shellQuote(KELVARN_ROUNDTRIP) + " " + options_ + shellQuote(defs_) + " > roundtrip.c", dir);
    ASSERT_EQ(written.status, 0) << written.out;
    auto built = shell("make -C lib clean >/dev/null && make -C lib CC=" + cc + " CFLAGS=" + shellQuote(cflags) +
                           " >/dev/null && " + cc + " -std=c99 -Wall -Wextra -Werror " + cflags +
                           " -pthread -I lib -o roundtrip roundtrip.c lib/generated.a",
                       dir);
    ASSERT_EQ(built.status, 0) << built.out;
    for (const std::string& options : checks)
      for (const int seed : seeds) {
        auto run = shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./roundtrip " + options + " " +
                             std::to_string(seed) + " " + std::to_string(size),
                         dir);
        EXPECT_EQ(run.status, 0) << cc << " " << cflags << " " << options << " seed " << seed << ":\n" << run.out;
        EXPECT_NE(run.out.find("values checked"), std::string::npos) << run.out;
        if (defs_ != kEvery) continue;
        // Opt holds the only texts that cannot tell values apart.
        EXPECT_EQ(run.out.find(" 0 text round trips counted apart"), std::string::npos) << run.out;
        // Node nests through its fields and through Nodes, Nodes through
        // Node: two values along each of three walks, and two values that
        // hold themselves, each walked three ways.
        if (options.find("-d") != std::string::npos) {
          EXPECT_NE(run.out.find(", 6 deep values"), std::string::npos) << run.out;
        }
        if (options.find("-c") != std::string::npos) {
          EXPECT_NE(run.out.find(", 6 walks of values that hold themselves stopped"), std::string::npos) << run.out;
        }
      }
  }
  std::string options_;
  std::string defs_ = kEvery;
};

TEST_F(RoundTrip, RandomValuesOfEveryTypeHold) {
  ASSERT_NO_FATAL_FAILURE(generate(kEvery));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O2 -g", {1, 2, 3}, 20000));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", kSanitizeFlags, {4}, 2000));
  if (shell("command -v clang", dir).status == 0) {
    ASSERT_NO_FATAL_FAILURE(expectRoundTrips("clang", kSanitizeFlags, {5}, 2000));
  }
}

// Values nested a million levels deep through fields and a hundred thousand
// through lists print, read back, compare, encode and decode on the default
// stack, and a tenth of that in a thread with a 256 KiB stack; absent lists
// and strings are empty to every method that only reads; show, tlvencode
// and isequal of a value that holds itself stop with a message and abort.
TEST_F(RoundTrip, DeepAbsentAndSelfHoldingValuesHold) {
  ASSERT_NO_FATAL_FAILURE(generate(kEvery));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O2 -g", {7}, 200, {"-d 1000000 -n -c", "-t -d 1000000 -n -c"}));
  const std::string cc = shell("command -v clang", dir).status == 0 ? "clang" : "gcc";
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips(cc, kSanitizeFlags, {8}, 200, {"-d 100000 -n -c", "-t -d 100000 -n -c"}));
}

// Under weak naming every method is reached through its wrapper.
TEST_F(RoundTrip, WeakNamingHolds) {
  ASSERT_NO_FATAL_FAILURE(generate(kEvery, {"-w"}));
  options_ = "-w ";
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O1", {6}, 1000));
}

// Values of late.kv nested 1,000 levels deep, and random ones, read back in
// a work within a fixed multiple of their texts' length (the program's
// RT_READ_WORK), plain and under the sanitizers.
TEST_F(RoundTrip, LatePartingValuesReadBackInLinearWork) {
#ifndef KELVARN_READER_PROOF
  GTEST_SKIP() << "the reader's work count is checked with KELVARN_READER_PROOF";
#endif
  defs_ = kLate;
  ASSERT_NO_FATAL_FAILURE(generate(kLate));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O2 -g -DRT_READ_WORK=1", {9, 10}, 5000, {"-d 1000"}));
  const std::string cc = shell("command -v clang", dir).status == 0 ? "clang" : "gcc";
  ASSERT_NO_FATAL_FAILURE(
      expectRoundTrips(cc, std::string(kSanitizeFlags) + " -DRT_READ_WORK=1", {11}, 1000, {"-d 1000", "-t -d 1000"}));
}

// Fixtures of definitions whose texts part only after absent values, each
// the smallest that shows what the reader must do there, and texts that
// `show` prints of them. An absent value prints as NULL whatever its type,
// so the reader learns which type it stood for, if ever, only later.
struct TextFixture {
  const char* file;
  std::vector<std::string> warned;                         // the types the compiler must warn about
  std::vector<std::pair<const char*, const char*>> texts;  // type, text
};

const std::vector<TextFixture> kTextFixtures = {
    // ab1 and ab2 begin with absent values of different types and part
    // only after the ";": every text tells them apart.
    {"absent_parting.kv", {}, {{"Ab", " NULL ;NULL !"}, {"Ab", " NULL ;b !"}, {"Ab", " NULL ;7>>"}}},
    // Two absent values, then a ";", before pq and pp part (P); an absent
    // value, "then" and another before nn and nc part (N); an absent W and
    // ",", then an absent U of wa or the W of wb (W).
    {"absent_deeper.kv",
     {},
     {{"P", " NULL  NULL ;5>>"},
      {"P", " NULL  NULL ;NULL !"},
      {"N", " NULL thenNULL ]"},
      {"N", " NULL thenNULL ,1:NULL :"},
      {"N", " NULL then \"\">"},
      {"W", " NULL ,NULL ,4;"},
      {"W", " NULL , NULL ,NULL ,4;."},
      {"W", " NULL ,NULL ."}}},
    // E's family beside S's absent values, which the compiler warns about.
    {"absent_beside.kv", {"S"}, {{"E", "( ( ( ( ( ( ( ( ( ( ( (  \"x\">>,>,>,>,>,>,"}}},
    // An absent La and an absent Lb print alike: lfa and lfb holding them
    // cannot be told apart, and the compiler must say so.
    {"absent_alike.kv", {"Lf", "La", "Lb"}, {{"Lf", " NULL ;"}}},
    // "NULL p5" is a C holding an absent P. After `rect-6 -128 "a" NULL`
    // the NULL is an absent C ending the P, or the P of a C that a "p5"
    // closes; only the number of "p5" up to the end tells which, so one
    // token does not decide it and the compiler must warn of both types
    // (a text of C may then fail to read).
    {"absent_postfix.kv",
     {"P", "C"},
     {{"P", "rect-6 -128  \"a\"  NULL p5 "},
      {"C", " rect-6 -128  \"a\" NULL  p5"},
      {"C", " rect-6 -128  \"a\"  NULL p5 p5"}}},
    // Literals that begin one another and other tokens, where nothing
    // printed after the shorter continues it: every text reads back.
    {"scanner_reads.kv",
     {},
     {{"A", "  x -+"},
      {"K", "k k x endifend"},
      {"K", "k z 5 z1end"},
      {"K", "z -7 z10"},
      {"Q", "q  \"q\" "},
      {"Q", "\"q\"! "}}},
    // A string's token runs on over the literal "\"" and what follows it:
    // such a text fails cleanly, and the compiler warns of all three types.
    {"scanner_warned.kv", {"S", "M", "R"}, {{"R", "\"   \"x\" \""}}},
};

// text as a C string literal.
std::string cLiteral(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class PrintedTexts : public RoundTrip {
 protected:
  // Generates the fixture's library, checks what the compiler warns about,
  // reads each of its texts and prints the value read: an unwarned type's
  // text must give the same text again (what `show` prints tells its values
  // apart, so that is the value printed); a warned type's may also fail
  // cleanly, at a place inside the text with nothing in the target. Then
  // random values of every type round-trip, the reader's work checked, as
  // in the other round trips.
  void expectFixtureHolds(const TextFixture& f) {
    SCOPED_TRACE(f.file);
    defs_ = std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/" + f.file;
    ASSERT_EQ(shell("rm -rf lib", dir).status, 0);
    auto r = testing::runKelvarn({"-o", "lib", defs_}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (f.warned.empty()) {
      EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
    }
    for (const std::string& type : f.warned)
      EXPECT_NE(r.err.find("warning: the text of " + type + " "), std::string::npos) << type << "\n" << r.err;
    std::string includes, reads;
    for (const auto& [type, text] : f.texts) {
      const std::string t = type;
      if (includes.find("\"" + t + ".h\"") == std::string::npos) includes += "#include \"" + t + ".h\"\n";
      reads += "\t{\n\t\tunion " + t + " *v = NULL;\n\t\tconst char *text = " + cLiteral(text) + ", *r = " + t +
               "_read(cx, text, &v, NULL);\n\t\tfailed |= check(text, r, v != NULL, r == NULL ? " + t +
               "_show(cx, v) : NULL, " + (std::count(f.warned.begin(), f.warned.end(), t) != 0 ? "1" : "0") +
               ");\n\t}\n";
    }
    testing::writeFile(dir / "texts.c",
                       "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n\n"
                       "#include \"GCfunc.h\"\n#include \"QLstring.h\"\n" +
                           includes + R"(
static struct GC_context *cx;

/* Whether the read of text (r, whether it left a value, what that value
 * prints) went wrong; a text of a warned type may also fail cleanly. */
static int check(const char *text, const char *r, int value, struct QLstring *shown, int warned)
{
	char *back;
	int wrong;
	if (r != NULL) {
		printf("[%s] fails at offset %ld\n", text, (long)(r - text));
		return !warned || value || r > text + strlen(text);
	}
	back = malloc((size_t)QLstring_length(cx, shown) + 1);
	QLstring_to_cstring(cx, shown, back, QLstring_length(cx, shown) + 1);
	wrong = strcmp(back, text) != 0;
	if (wrong)
		printf("[%s] reads as a value that prints [%s]\n", text, back);
	free(back);
	return wrong;
}

int main(void)
{
	int failed = 0;
	cx = GC_CONTEXT_NEW();
)" + reads + "\tif (!failed)\n\t\tprintf(\"texts: passed\\n\");\n\treturn failed;\n}\n");
    for (const char* cflags : {"-O1", kSanitizeFlags})
      ASSERT_NO_FATAL_FAILURE(expectPasses((dir / "texts.c").string(), "texts: passed", cflags));
    ASSERT_NO_FATAL_FAILURE(
        expectRoundTrips("gcc", "-O1 -DRT_READ_WORK=1 -DRT_WARNED_TEXT=1", {1, 2}, 100, {"-d 100"}));
  }
};

TEST_F(PrintedTexts, PrintedTextsReadBackOrAreWarnedOf) {
  for (const auto& f : kTextFixtures) ASSERT_NO_FATAL_FAILURE(expectFixtureHolds(f));
}

// show writes no sign "+" before an integer, so the "+" of " a 1 +2 "
// (plus_int.kv) is the postfix of chain, not the sign of a second integer
// of a2.
TEST_F(PrintedTexts, PostfixPlusBesideAnInteger) {
  ASSERT_NO_FATAL_FAILURE(
      expectFixtureHolds({"plus_int.kv", {}, {{"N", " a 1 +2 "}, {"N", " a 1 2 +3 "}, {"N", "  a 1 +2 +3 "}}}));
}

// Where a literal beginning with "(" may stand, a "(" is that literal, not
// a parenthesis around a value: of paren_literal.kv, "(q, q)" reads as a
// pair and "(q)" fails cleanly at its ")" (paren_literal.c, a table of
// texts with the value each reads as or the offset where it fails).
TEST_F(RoundTrip, ParenthesisWhereALiteralBeginsWithItIsThatLiteral) {
  ASSERT_NO_FATAL_FAILURE(generate(std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/paren_literal.kv"));
  ASSERT_NO_FATAL_FAILURE(expectPassesPlainAndSanitized(
      std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/paren_literal.c", "paren_literal: passed"));
}

}  // namespace
}  // namespace kelvarn
