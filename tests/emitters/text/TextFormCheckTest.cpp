// The compiler's check of the text form: a literal that begins with the
// text of an absent value is refused with its position; definitions whose
// text cannot tell values apart compile with a warning on standard error
// that names the definition's position.
#include <gtest/gtest.h>

#include <string>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

using testing::chainOfTypesBeginningWithTheNext;
using testing::freshDir;
using testing::runKelvarn;
using testing::writeFile;

// One definitions text with the exact warnings expected from compiling it; the test writes it to
// d.kv, compiles it, and compares the warning lines of standard error with err.
struct Case {
  // Printed with any failed expectation, so a failure names its case.
  const char* what;
  const char* definitions;
  // Warnings are concatenated in the order the compiler prints them, each with its newline; an
  // empty string expects the definitions to draw no warning.
  const char* err;  // standard error, every line a warning
};

// Every case must compile with status 0, because warnings do not stop compilation. The last three
// cases expect no warning, so the check also stays quiet where the text reads back. The
// dangling-else case with Ss, H and G expects the warning once, at S, and not at the types that
// hold S.
const Case kWarnings[] = {
    {"alternatives that print alike", "A ::= [TagNaming = a1] \"a\" int32 | [TagNaming = a2] \" a\" int32 ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of A does not tell a1 from a2: their values print alike, and "
     "read as a1: a1(1) and a2(1) both print as \"a 1\"\n"},
    {"a left-recursive alternative that ends in its own type",
     "E ::= [TagNaming = plus] E \"plus\" E | \"n\" int32 ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of E does not tell apart how values of plus nest in one another: "
     "a chain of them reads as nested in its last field: plus(n(1), plus(n(1), n(1))) and plus(plus(n(1), n(1)), "
     "n(1)) both print as \"n 1 plus n 1 plus n 1\"\n"},
    {"a left-recursive alternative beside one that ends in its own type",
     "E ::= [TagNaming = add] E \"+\" int32 | [TagNaming = neg] \"-\" E | [TagNaming = par] \"(\" E \")\" | \"n\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of E does not tell apart how values of add and neg nest in one "
     "another: add holding neg reads as neg holding add: add(neg(n), 1) and neg(add(n, 1)) both print as \"- n + "
     "1\"\n"},
    {"an alternative that is its own type", "F ::= [TagNaming = g] F | \"f\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of F does not show g: its values print as their field, and are "
     "never read: f and g(f) both print as \"f\"\n"},
    {"an alternative holding an absent value", "W ::= [TagNaming = w] U | \"t\" ;\nU ::= \"u\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of W does not tell w holding an absent value from an absent W: "
     "both print as NULL: NULL and w(NULL) both print as \"NULL\"\n"},
    {"values that print as nothing, in a list and before another field",
     "M ::= [TagNaming = nothing] \"\" | \"just\" int32 ;\nMs ::= * M ;\nP ::= \"p\" M M | \"q\" M \";\" M ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of Ms cannot hold nothing, which prints as nothing: the list "
     "ends there: [] and [nothing] both print as \"[ ]\"\n"
     "\"d.kv\" (line 3, column 1): warning: the text of P does not tell apart the fields m1 and m2 of p where m1 "
     "holds nothing, which prints as nothing: p(nothing, just(1)) and p(just(1), nothing) both print as \"p just "
     "1\"\n"},
    {"an element whose literal begins like the end of the list",
     "E ::= [TagNaming = close] \"]\" | \"e\" ;\nEs ::= * E ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of Es does not tell close from the end of the list: its literal "
     "begins with ]\n"},
    {"a left-recursive alternative beside one that ends in its own type inside another type",
     "N ::= [TagNaming = more] N \"+\" string | [TagNaming = wrap] \"w\" C | \"n\" ;\nC ::= \"c\" N ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of N does not tell apart how values of more and wrap nest in "
     "one another: more holding wrap reads as wrap holding more: more(wrap(c(n)), \"s\") and wrap(c(more(n, "
     "\"s\"))) both print as \"w c n + \\\"s\\\"\"\n"},
    {"a type that begins with itself through other types, where values print alike",
     "T ::= U \"p\" U ;\nU ::= [TagNaming = uq] T \"q\" | \"r\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of T does not tell whether a value of Tp ends before \"q\" or "
     "goes on: one token of lookahead does not decide it, and texts with such a place may not read back: Tp(r, "
     "uq(Tp(uq(NULL), NULL))) and "
     "Tp(uq(Tp(r, NULL)), uq(NULL)) both print as \"r p NULL q p NULL q\"\n"
     "\"d.kv\" (line 2, column 1): warning: the text of U does not tell whether a value of Tp ends before \"q\" or "
     "goes on: one token of lookahead does not decide it, and texts with such a place may not read back: uq(Tp(r, "
     "uq(Tp(uq(NULL), NULL)))) and "
     "uq(Tp(uq(Tp(r, NULL)), uq(NULL))) both print as \"r p NULL q p NULL q q\"\n"},
    {"a string that prints as a literal", "S ::= [TagNaming = ss] string | [TagNaming = sq] \"\\\"a\\\"\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of S does not tell a string from \"\\\"a\\\"\": a string "
     "printed as it begins reads as \"\\\"a\\\"\": sq and ss(\"a\") both print as \"\\\"a\\\"\"\n"},
    {"a literal that a string token runs on over",
     "S ::= [TagNaming = s1] \"\\\"\" S \"\\\"\" | [TagNaming = s2] string ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of S does not tell \"\\\"\" followed by more text from a string: "
     "a string token may run on over it, and such texts fail to read\n"},
    {"a literal followed by the blank that another one holds",
     "M ::= [TagNaming = m1] \"m \" | [TagNaming = m2] \"m\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of M does not tell \"m\" followed by more text from \"m \": "
     "where the text after \"m\" begins with \" \", it reads as \"m \"\n"},
    {"a literal that an integer prints as", "I ::= [TagNaming = i1] \"12\" | [TagNaming = iv] int32 ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of I does not tell an integer from \"12\", which may begin like "
     "one: such an integer reads as \"12\": i1 and iv(12) both print as \"12\"\n"},
    {"an element whose fields are all absent, in a list",
     "P ::= [TagNaming = pair] E {a} E {b} ;\nPs ::= * P ;\nE ::= \"e\" ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of Ps does not tell pair holding absent values from absent "
     "elements: both print as NULL words: [NULL, NULL] and [pair(NULL, NULL)] both print as \"[ NULL NULL ]\"\n"},
    {"an element whose only field holds such a value, in a list",
     "R ::= [TagNaming = one] P | \"r\" ;\nRs ::= * R ;\nP ::= [TagNaming = pair] E E ;\nE ::= \"e\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of R does not tell one holding an absent value from an absent "
     "R: both print as NULL: NULL and one(NULL) both print as \"NULL\"\n"
     "\"d.kv\" (line 2, column 1): warning: the text of Rs does not tell one holding absent values from absent "
     "elements: both print as NULL words: [NULL] and [one(NULL)] both print as \"[ NULL ]\"\n"},
    {"fields whose absent values run together",
     "Q ::= [TagNaming = q] \"q\" P {x} P {y} E {z} | [TagNaming = r] \"r\" P {x} \",\" P {y} "
     "| [TagNaming = s] \"s\" P {x} E {y} E {z} ;\n"
     "P ::= [TagNaming = pair] E E ;\nE ::= \"e\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of Q does not tell apart the fields x, y and z of q where they "
     "hold absent values: their NULL words run together: q(NULL, pair(e, NULL), e) and q(pair(NULL, e), NULL, e) "
     "both print as \"q NULL e NULL e\"\n"},
    {"values that end in absent values, before absent elements or fields",
     "R ::= [TagNaming = r] \"r\" int32 P | [TagNaming = rs] \"s\" P \";\" ;\nRs ::= * R ;\n"
     "Q ::= [TagNaming = q] \"q\" R {a} P {b} | [TagNaming = qe] \"e\" R E E | [TagNaming = qs] \"s\" R \";\" P ;\n"
     "P ::= [TagNaming = pair] E E ;\nE ::= \"e\" ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of Rs does not tell how many absent values end r from the "
     "absent elements after it: both print as NULL words: [r(1, NULL), NULL] and [r(1, pair(NULL, NULL))] both "
     "print as \"[ r 1 NULL NULL ]\"\n"
     "\"d.kv\" (line 3, column 1): warning: the text of Q does not tell apart the fields a and b of q where a holds "
     "r ending in absent values: their NULL words run together: q(r(1, NULL), pair(e, NULL)) and q(r(1, "
     "pair(NULL, e)), NULL) both print as \"q r 1 NULL e NULL\"\n"},
    {"alternatives whose fields are all absent",
     "T ::= [TagNaming = two] E E | [TagNaming = too] F E | [TagNaming = three] E E E | \"t\" ;\n"
     "E ::= \"e\" ;\nF ::= \"f\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of T does not tell two from too where their fields are absent: "
     "both print as NULL words alike: two(NULL, e) and too(NULL, e) both print as \"NULL e\"\n"},
    {"the dangling else",
     "S ::= [TagNaming = si] \"if\" S | [TagNaming = sie] \"if\" S \"else\" S | [TagNaming = sx] \"x\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of S does not tell whether a value of si ends before \"else\" or "
     "goes on: one token of lookahead does not decide it, and texts with such a place may not "
     "read back: si(sie(sx, sx)) and sie(si(sx), sx) both print as \"if if x else x\"\n"},
    {"the dangling else told once, at its type, not at the types that hold its values",
     "S ::= [TagNaming = si] \"if\" S | [TagNaming = sie] \"if\" S \"else\" S | [TagNaming = sx] \"x\" ;\n"
     "Ss ::= * S ;\nH ::= [TagNaming = h1] \"h\" S Ss ;\nG ::= [TagNaming = g1] \"g\" H \";\" | [TagNaming = g2] "
     "\"gg\" ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of S does not tell whether a value of si ends before \"else\" or "
     "goes on: one token of lookahead does not decide it, and texts with such a place may not read back: "
     "si(sie(sx, sx)) and sie(si(sx), sx) both print as \"if if x else x\"\n"},
    {"alternatives that no two values share but one token does not tell apart, where another type reads them",
     "A ::= [TagNaming = a1] int32 | [TagNaming = a2] int32 int32 ;\nB ::= [TagNaming = bb] \"b\" A int32 \";\" ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of B does not tell whether a value of a1 ends before an integer "
     "or goes on: one token of lookahead does not decide it, and texts with such a place may not read back\n"},
    {"a postfix that runs into the literal printed after it, beside a longer postfix",
     "R ::= [TagNaming = rx] \">x\" | [TagNaming = ry] \"y\" ;\n"
     "Q ::= [TagNaming = one] \"q\" R {r} \">\" R {s} | [TagNaming = two] \"q\" R {r} \">>\" R {s} ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of Q does not tell \">\" followed by more text from \">>\": "
     "where the text after \">\" begins with \">\", it reads as \">>\"\n"},
    {"a postfix that begins like a number, before an integer",
     "N ::= [TagNaming = neg] \"n\" int32 {a} \"-\" int32 {b} | [TagNaming = pos] \"n\" int32 {a} int32 {b} ;\n",
     "\"d.kv\" (line 1, column 1): warning: the text of N does not tell \"-\" followed by digits from an integer: "
     "such a text reads as the integer\n"},
    {"absent elements of a list beside an element that begins with absent values: only the count of NULL words "
     "before the \";\" tells them apart",
     "A ::= [TagNaming = ab] E E \";\" | [TagNaming = ae] E \",\" E | \"h\" ;\nAs ::= * A ;\nE ::= \"e\" ;\n",
     "\"d.kv\" (line 2, column 1): warning: the text of As does not tell whether a value of the elements of As ends "
     "before \"NULL\" or goes on: one token of lookahead does not decide it, and texts with such a place may not read "
     "back\n"},
    {"none where alternatives part late, through other types, by literals that begin one another, or where "
     "one state of the text serves two places that the lookahead tells apart",
     "X ::= [TagNaming = x1] \"<\" X \",\" X \">\" | [TagNaming = x2] \"<\" X \",\" X \"]\" | \"q\" ;\n"
     "P ::= [TagNaming = p1] \"<\" P \">\" | [TagNaming = p2] \"<<\" P \">>\" | [TagNaming = p3] \"<<<\" P \">>>\" "
     "| \"z\" ;\n"
     "Y ::= [TagNaming = y1] \"<\" Z {z} \">\" | [TagNaming = y2] \"<\" Z {z} \"]\" | [TagNaming = yy] \"y\" ;\n"
     "Z ::= [TagNaming = z1] Y {a} \",\" Y {b} | [TagNaming = z2] W {w} \";\" ;\nW ::= [TagNaming = w1] \"w\" Y {y} ;\n"
     "E ::= [TagNaming = lf] int32 {v} | [TagNaming = pl] \"(\" E {l} \"+\" E {r} \")\" ;\n"
     "S ::= [TagNaming = sa] \"a\" G {g} \"c\" | [TagNaming = sb] \"a\" H {h} \"d\" | [TagNaming = sc] \"b\" H {h} "
     "\"c\" "
     "| [TagNaming = sd] \"b\" G {g} \"d\" ;\nG ::= [TagNaming = ge] \"e\" ;\nH ::= [TagNaming = he] \"e\" ;\n",
     ""},
    {"none where the text tells values apart",
     "T ::= [TagNaming = lt] \"<\" int32 | [TagNaming = le] \"<=\" int32 | \"a\" T | \"a1\" int8 ;\n"
     "S ::= [TagNaming = add] S \"+\" int32 | \"s\" int32 ;\nTs ::= * T ;\n"
     "L ::= * V ;\nV ::= L \";\" | \"v\" ;\nW ::= Ws \"x\" | \"w\" ;\nWs ::= * W ;\n"
     "A ::= [TagNaming = ab] E E \";\" | [TagNaming = ae] E \",\" E | \"h\" ;\nE ::= \"e\" ;\n"
     "C ::= [TagNaming = cs] string Ints | \"c\" ;\nCs ::= * C ;\nInts ::= * int32 ;\n"
     "P ::= [TagNaming = pair] E E ;\nB ::= \"b\" P E | \"d\" P \";\" P ;\n",
     ""},
    {"none where every value reads back: mutual left recursion, and postfixes that begin longer ones where nothing "
     "after them begins with the rest",
     "A ::= [TagNaming = ab] B \"+\" | [TagNaming = ax] \"x\" ;\nB ::= [TagNaming = ba] A \"-\" | [TagNaming = by] "
     "\"y\" ;\n"
     "K ::= [TagNaming = k1] \"k\" K \"end\" | [TagNaming = k2] \"k\" K \"endif\" | [TagNaming = k3] \"z\" int32 "
     "\"z1\" | [TagNaming = k4] \"z\" int32 \"z10\" | [TagNaming = kx] \"x\" ;\n"
     "Q ::= [TagNaming = q1] \"\\\"q\\\"!\" | [TagNaming = qs] \"q\" string ;\n",
     ""},
};

// Each case is compiled in its own directory, so files from one case cannot affect the next.
TEST(TextFormCheck, WarnsWhereTheTextCannotTellValuesApart) {
  for (const Case& c : kWarnings) {
    // The directory is removed at the end of each iteration, after both expectations.
    const auto dir = freshDir("text-form-check");
    // The file name matches the "d.kv" quoted at the start of every expected message.
    writeFile(dir / "d.kv", c.definitions);
    // The output goes to "out" inside dir, and the input is named by the same relative path that
    // the messages quote.
    const auto r = runKelvarn({"-o", "out", "d.kv"}, dir);
    // On failure this prints the case label and both streams, so a refusal shows its messages.
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    // Only lines holding ": warning: " are kept, so other lines the compiler writes to standard
    // error do not affect the comparison.
    std::string warnings;
    // Splits r.err into lines; start moves to just past each newline.
    for (std::size_t start = 0; start < r.err.size();) {
      // end is one past the newline, so each line keeps its trailing newline, as the strings in
      // err expect.
      const std::size_t end = r.err.find('\n', start) + 1;
      const std::string line = r.err.substr(start, end - start);
      if (line.find(": warning: ") != std::string::npos) warnings += line;
      start = end;
    }
    // An exact comparison: order, wording, positions and the printed example values all count.
    EXPECT_EQ(warnings, c.err) << c.what;
    std::filesystem::remove_all(dir);
  }
}

// Types that begin with one another in long chains, beside a type that
// reaches none of them: each type is warned of as alone. A chain whose
// literals tell its types apart draws no warning; one where a run of
// integers decides how deep a value is (the next token does not) has every
// type warned of but the last two, which the next token decides; neither
// touches X.
TEST(TextFormCheck, LongChainsAreWarnedOfAsAlone) {
  // Builds 350 types. Each T_i's first alternative begins with T_{i+1}, and the last one begins
  // with "w". Each alternative ends in a literal of its own, so the next token tells the types
  // apart. For example, i = 0 gives T0 ::= [TagNaming = {TYPE}_a] T1 "a0z" | [TagNaming =
  // {TYPE}_b] "x0z" ; and i = 349 puts "w" where T350 would be.
  std::string decided;
  for (int i = 0; i < 350; ++i)
    decided += "T" + std::to_string(i) + " ::= [TagNaming = {TYPE}_a] " +
               (i + 1 < 350 ? "T" + std::to_string(i + 1) : std::string("\"w\"")) + " \"a" + std::to_string(i) +
               "z\" | [TagNaming = {TYPE}_b] \"x" + std::to_string(i) + "z\" ;\n";
  // The same X that draws no warning in kWarnings, where the closer after the second X tells x1
  // from x2; none of the chains reaches it.
  const std::string x =
      "X ::= [TagNaming = x1] \"<\" X \",\" X \">\" | [TagNaming = x2] \"<\" X \",\" X \"]\" | "
      "[TagNaming = xq] \"q\" ;\n";
  // Each case pairs a definitions text with the number of warnings it must draw.
  const struct {
    std::string definitions;
    // The third case expects 298 warnings: the 300 passed to the chain builder, less the last two
    // types, which the next token decides.
    int warned;
  } cases[] = {
      {decided + x, 0},
      {x + decided, 0},
      {chainOfTypesBeginningWithTheNext(300) + x, 298},
  };
  // The chain placed before X and after X expects the same result, so where X appears in the file
  // does not change what is warned of.
  for (const auto& c : cases) {
    const auto dir = freshDir("text-form-chain");
    writeFile(dir / "d.kv", c.definitions);
    const auto r = runKelvarn({"-o", "out", "d.kv"}, dir);
    // Status 0 even with hundreds of warnings: none of them stops compilation.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    int warned = 0;
    // Counts the occurrences of the warning prefix; the ++at after each hit moves past that match,
    // so no warning is counted twice.
    for (std::size_t at = 0; (at = r.err.find(": warning: the text of ", at)) != std::string::npos; ++at) ++warned;
    // Only the first 2000 characters are printed on failure, since a chain can draw hundreds of
    // lines.
    EXPECT_EQ(warned, c.warned) << r.err.substr(0, 2000);
    // No message names X, whichever side of the chain it stands on.
    EXPECT_EQ(r.err.find("the text of X "), std::string::npos) << r.err.substr(0, 2000);
    std::filesystem::remove_all(dir);
  }
}

// The word NULL is the text of an absent value: a literal that begins with
// it is refused, one that only begins with its letters is not. The check
// runs beside the emission: a refusal leaves nothing written, neither a
// file of the output directory (nor a temporary one) nor a part on
// standard output.
TEST(TextFormCheck, RefusesLiteralsThatBeginWithTheAbsentValue) {
  // The definitions are compiled twice, once with an output directory and once without.
  const auto dir = freshDir("text-form-null");
  // "NULL" is refused, and so is " NULL;", since its leading blank is not part of the literal as
  // matched (the message quotes "NULL;"). "NULLS" only begins with the letters of NULL, so it
  // passes. Each position is the "[" of its alternative: counting from X at column 1, the first
  // "[" is column 7 and the second is column 32.
  writeFile(dir / "d.kv",
            "X ::= [TagNaming = n] \"NULL\" | [TagNaming = s] \" NULL;\" int8 | [TagNaming = z] \"NULLS\" ;\n");
  // When toDir is false no -o is given, so emitted parts would go to standard output; r.out must
  // then still hold only the refusal.
  for (const bool toDir : {true, false}) {
    const auto r =
        runKelvarn(toDir ? std::vector<std::string>{"-o", "out", "d.kv"} : std::vector<std::string>{"d.kv"}, dir);
    // Status 1, unlike the warnings, which compile with 0.
    EXPECT_EQ(r.status, 1);
    // The refusals go to standard output in source order and end with the stop line naming
    // checkTextForm. Because r.out must equal exactly these lines, no emitted part may appear
    // there.
    EXPECT_EQ(r.out,
              "\"d.kv\" (line 1, column 7): Literal \"NULL\" of n in X begins with the text of an absent value "
              "(NULL); change the literal\n"
              "\"d.kv\" (line 1, column 32): Literal \"NULL;\" of s in X begins with the text of an absent value "
              "(NULL); change the literal\n"
              "Stop Compilation at: checkTextForm\n")
        << toDir;
    // A refusal writes nothing to standard error, not even a warning.
    EXPECT_EQ(r.err, "") << toDir;
  }
  // is_empty needs out to exist, and requires it to hold no file after both runs, neither a final
  // one nor a temporary one.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvarn
