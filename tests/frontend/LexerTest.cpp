// Tokens: natural numbers, string literals, white space and comments,
// positions, and the errors the token operations report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/Lexer.hpp"

namespace kelvarn {
namespace {

// Pairs a numeral's source text with the int32 the lexer must produce for it.
struct NumberCase {
  std::string text;
  std::int32_t value;
};

// Every case must be read to the end of input, so both cases of each prefix letter, underscores
// after the prefix, and digits beyond 32 bits all belong to one numeral. As the expected values
// show, "h" reads hexadecimal like "x", and "d", "n" and "t" all read decimal. Results wrap modulo
// 2^32: 4294967297 is 2^32+1 and gives 1, 2147483648 is 2^31 and gives -2147483648, and
// 0x100000001 gives 1.
TEST(NaturalNumber, ReadsEveryBaseAndWrapsTo32Bits) {
  const std::vector<NumberCase> cases{
      {"0x1F", 31},       {"0h_ff", 255},     {"0b1010", 10}, {"0o17", 15},      {"0d1_000", 1000},
      {"0t42", 42},       {"42", 42},         {"0X_1_F", 31}, {"0B_1", 1},       {"0D9", 9},
      {"0N12", 12},       {"0Hff", 255},      {"0O7_7", 63},  {"4294967297", 1}, {"2147483648", -2147483648},
      {"0xFFFFFFFF", -1}, {"0x100000001", 1},
  };
  for (const auto& c : cases) {
    // The second argument is the file name that error positions carry; the error tests compare it
    // as "f".
    Lexer lx(c.text, "f");
    std::int32_t n = 0;
    ASSERT_TRUE(lx.naturalNumber(n)) << c.text;
    EXPECT_EQ(n, c.value) << c.text;
    EXPECT_TRUE(lx.atEnd()) << c.text;
  }
}

// Without a prefix the numeral is decimal and takes no underscore. Reading stops before the "_"
// and still succeeds with 1. Column 2 shows that columns count from 1 and that the mark sits on
// the "_".
TEST(NaturalNumber, DecimalFormTakesNoUnderscore) {
  Lexer lx("1_000", "f");
  std::int32_t n = 0;
  ASSERT_TRUE(lx.naturalNumber(n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(lx.mark().column, 2);
}

// Holds an input, the expected 1-based line and column of the error, and the expected explanation,
// in which every line starts with a newline.
struct ErrorCase {
  std::string text;
  std::int64_t line, column;
  std::string explanation;
};

// After a leading "0", the explanation must list the prefix letters, each in lower and upper case,
// in exactly this order.
const std::string kPrefixLetters =
    "expecting \"x\", \"X\", \"h\", \"H\", \"o\", \"O\", \"b\", \"B\", \"n\", \"N\", \"d\", \"D\", \"t\" or \"T\"";

// A leading "0" must be followed by a prefix letter, so "007", "0" and "0 1" fail at column 2
// instead of reading as decimal. After a prefix, a digit of that base is required. When only
// underscores follow, a third line is added and the position moves past them: column 4 for "0x_",
// column 5 for "0b__ ". Input that does not start with a digit fails at column 1 with "Natural
// Number".
TEST(NaturalNumber, RejectsBadNumerals) {
  const std::vector<ErrorCase> cases{
      {"007", 1, 2, "\nunexpected \"0\"\n" + kPrefixLetters},
      {"0", 1, 2, "\nunexpected end of input\n" + kPrefixLetters},
      {"0 1", 1, 2, "\nunexpected \" \"\n" + kPrefixLetters},
      {"0q1", 1, 2, "\nunexpected \"q\"\n" + kPrefixLetters},
      {"0x", 1, 3, "\nunexpected end of input\nexpecting hexadecimal digit"},
      {"0x_", 1, 4,
       "\nunexpected end of input\nexpecting hexadecimal digit\na numeral needs at least one digit besides '_'"},
      {"0b__ ", 1, 5, "\nunexpected \" \"\nexpecting binary digit\na numeral needs at least one digit besides '_'"},
      {"0o8", 1, 3, "\nunexpected \"8\"\nexpecting octal digit"},
      {"x", 1, 1, "\nunexpected \"x\"\nexpecting Natural Number"},
  };
  for (const auto& c : cases) {
    Lexer lx(c.text, "f");
    std::int32_t n = 0;
    ASSERT_FALSE(lx.naturalNumber(n)) << c.text;
    // error() returns the failure recorded by the operation that just returned false.
    const ParseError e = lx.error();
    EXPECT_EQ(e.pos, (SourcePos{"f", c.line, c.column})) << c.text;
    EXPECT_EQ(e.explanation, c.explanation) << c.text;
  }
}

// Pairs a quoted literal as written in source with the bytes it must decode to.
struct StringCase {
  std::string text;
  std::string value;
};

// "\&" yields nothing and ends the decimal code, so the "1" after "\65" stays a plain character.
// "\SOHx" reads as SOH then "x", while "\SO" stays SO because no "H" follows it. The expected
// control-code string is built with length 9 because it contains a NUL. A backslash, white space
// and another backslash form a gap that yields nothing. "\255" is the largest accepted code, and
// raw bytes above 127 pass through unchanged.
TEST(StringLiteral, ResolvesEveryEscape) {
  const std::vector<StringCase> cases{
      {R"("")", ""},
      {R"("plain text")", "plain text"},
      {R"("\a\b\f\n\r\t\v")", "\a\b\f\n\r\t\v"},
      {R"("\\\"\'")", "\\\"'"},
      {R"("\65\&1")", "A1"},
      {R"("\o101\x41")", "AA"},
      {R"("\NUL\SOH\SO\SOHx\DEL\SP\ESC\US")", std::string("\0\x01\x0e\x01x\x7f \x1b\x1f", 9)},
      {"\"a\\  \n\t \\b\"", "ab"},
      {R"("\255")", "\xff"},
      {"\"\xc3\xa9\"", "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    Lexer lx(c.text, "f");
    std::string s;
    ASSERT_TRUE(lx.stringLiteral(s)) << c.text;
    EXPECT_EQ(s, c.value) << c.text;
  }
}

// The code is the letter's distance from "A": "\^A" gives 0 and "\^Z" gives 25 (0x19).
TEST(StringLiteral, ControlCodeEscapeCountsFromA) {
  Lexer lx(R"("\^A\^Z")", "f");
  std::string s;
  ASSERT_TRUE(lx.stringLiteral(s));
  EXPECT_EQ(s, std::string("\x00\x19", 2));
}

// Any code above 255 is reported at column 2, the backslash, in every base, even a decimal run far
// beyond 64 bits. An unknown escape, or a lower-case letter after "\^", fails on that character. A
// gap fails where it lacks its closing backslash. A raw newline or end of input inside the literal
// fails where it occurs.
TEST(StringLiteral, RejectsBadLiterals) {
  const std::vector<ErrorCase> cases{
      {R"("\256")", 1, 2, "\nunexpected \"\\\\\"\ncharacter code above 255 in escape sequence"},
      {R"("\x100")", 1, 2, "\nunexpected \"\\\\\"\ncharacter code above 255 in escape sequence"},
      {R"("\o400")", 1, 2, "\nunexpected \"\\\\\"\ncharacter code above 255 in escape sequence"},
      {R"("\99999999999999999999")", 1, 2, "\nunexpected \"\\\\\"\ncharacter code above 255 in escape sequence"},
      {R"("\q")", 1, 3, "\nunexpected \"q\"\nexpecting escape code"},
      {R"("\X")", 1, 3, "\nunexpected \"X\"\nexpecting escape code"},
      {R"("\^a")", 1, 4, "\nunexpected \"a\"\nexpecting uppercase letter"},
      {R"("\  x")", 1, 5, "\nunexpected \"x\"\nexpecting end of string gap"},
      {"\"ab\ncd\"", 1, 4, "\nunexpected \"\\n\"\nexpecting string character or end of string"},
      {"\"abc", 1, 5, "\nunexpected end of input\nexpecting string character or end of string"},
      {"abc", 1, 1, "\nunexpected \"a\"\nexpecting literal string"},
  };
  for (const auto& c : cases) {
    Lexer lx(c.text, "f");
    std::string s;
    ASSERT_FALSE(lx.stringLiteral(s)) << c.text;
    const ParseError e = lx.error();
    EXPECT_EQ(e.pos, (SourcePos{"f", c.line, c.column})) << c.text;
    EXPECT_EQ(e.explanation, c.explanation) << c.text;
  }
}

TEST(WhiteSpace, SkipsCommentsAndCountsTabStops) {
  struct Case {
    std::string text;
    std::int64_t line, column;
  };
  const std::vector<Case> cases{
      {"", 1, 1},
      {"  x", 1, 3},
      {"\tx", 1, 9},
      {"abc\tx", 1, 9},  // a leading identifier is read first
      {"abcdefg\tx", 1, 9},
      {"abcdefgh\tx", 1, 17},
      {"\t\tx", 1, 17},
      {"-- line comment\n  x", 2, 3},
      {"{- a {- nested -} still comment -}x", 1, 35},
      {"{- one\ntwo -}\r\n\v\fx", 3, 3},
      {"-- comment at the end", 1, 22},
  };
  for (const auto& c : cases) {
    Lexer lx(c.text, "f");
    std::string id;
    // These inputs begin with an identifier, which whiteSpace alone would not skip. The expected
    // column also shows that identifier() consumes the white space after the name.
    if (c.text.starts_with("abc"))
      ASSERT_TRUE(lx.identifier(id)) << c.text;
    else
      ASSERT_TRUE(lx.whiteSpace()) << c.text;
    EXPECT_EQ(lx.mark().line, c.line) << c.text;
    EXPECT_EQ(lx.mark().column, c.column) << c.text;
  }
}

// A reader that recursed once per "{-" would run out of stack at two million levels, so nesting
// must be counted iteratively. Cutting three bytes removes the "x" and the last "-}", which leaves
// one level open and must fail as an unclosed comment.
TEST(WhiteSpace, DeeplyNestedCommentsUseNoRecursion) {
  const std::size_t depth = 2'000'000;
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{-";
  for (std::size_t i = 0; i < depth; ++i) text += "-}";
  text += "x";
  Lexer lx(text, "f");
  ASSERT_TRUE(lx.whiteSpace());
  std::string id;
  ASSERT_TRUE(lx.identifier(id));
  EXPECT_EQ(id, "x");

  const std::string unclosed = text.substr(0, text.size() - 3);  // one "-}" missing
  Lexer open(unclosed, "f");
  ASSERT_FALSE(open.whiteSpace());
  EXPECT_EQ(open.error().explanation, "\nunexpected end of input\nexpecting end of comment");
}

// A keyword fails when the next character could continue an identifier (a letter or "'"), and an
// operator fails when the next character could continue an operator. "\\" counts as an operator
// character, but "x" does not. "--c" right after "TagNaming" is a comment and is accepted, while
// after "::=" its "-" extends the operator and is rejected. Matching is case-sensitive, as
// "tagNaming" shows.
TEST(Tokens, KeywordsAndOperatorsNeedASeparateEnd) {
  struct Case {
    std::string text;
    bool isOp;
    std::string token;
    bool ok;
    std::string explanation;  // when not ok
  };
  const std::vector<Case> cases{
      {"TagNaming =", false, "TagNaming", true, ""},
      {"TagNaming--c", false, "TagNaming", true, ""},
      {"TagNamingX", false, "TagNaming", false, "\nunexpected 'X'\nexpecting end of \"TagNaming\""},
      {"TagNaming'", false, "TagNaming", false, "\nunexpected '\\''\nexpecting end of \"TagNaming\""},
      {"tagNaming", false, "TagNaming", false, "\nunexpected \"t\"\nexpecting \"TagNaming\""},
      {"::= --c", true, "::=", true, ""},
      {"::=--c", true, "::=", false, "\nunexpected '-'\nexpecting end of \"::=\""},
      {"::=*", true, "::=", false, "\nunexpected '*'\nexpecting end of \"::=\""},
      {"==", true, "=", false, "\nunexpected '='\nexpecting end of \"=\""},
      {"=\\", true, "=", false, "\nunexpected '\\\\'\nexpecting end of \"=\""},
      {"=x", true, "=", true, ""},
  };
  for (const auto& c : cases) {
    Lexer lx(c.text, "f");
    const bool ok = c.isOp ? lx.reservedOp(c.token) : lx.reserved(c.token);
    ASSERT_EQ(ok, c.ok) << c.text;
    if (!ok) {
      EXPECT_EQ(lx.error().explanation, c.explanation) << c.text;
      // A default LexPos is the start of input, so a failed keyword or operator must have consumed
      // nothing. A caller can then try another alternative from the same place.
      EXPECT_FALSE(lx.consumedSince(LexPos{})) << c.text;
    }
  }
}

// An identifier must start with an ASCII letter and may go on with letters, digits, "'", "#" and
// "_". It stops before "--" and before any byte above 127. On failure the output string stays
// empty.
TEST(Tokens, IdentifiersAreAsciiLettersFirst) {
  struct Case {
    std::string text;
    std::string id;  // empty: no identifier
  };
  const std::vector<Case> cases{
      {"Foo'#1_x rest", "Foo'#1_x"}, {"int32--note", "int32"}, {"_x", ""}, {"1x", ""},
      {"\xc3\xa9t\xc3\xa9", ""},     {"t\xc3\xa9", "t"},
  };
  for (const auto& c : cases) {
    Lexer lx(c.text, "f");
    std::string id;
    EXPECT_EQ(lx.identifier(id), !c.id.empty()) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
}

// A byte above 127 is not white space, so whiteSpace succeeds with an offset that is still 0.
TEST(Tokens, NonAsciiBytesAreNotWhiteSpace) {
  Lexer lx("\xa0x", "f");
  ASSERT_TRUE(lx.whiteSpace());
  EXPECT_EQ(lx.mark().off, 0u);
}

// symbol compares character by character and does not rewind, so the "(" stays consumed when the
// space fails to match. The error is reported at the symbol's starting column with the matched "("
// as the unexpected text.
TEST(Tokens, SymbolKeepsWhatMatchedBeforeTheDifference) {
  Lexer lx("( )", "f");
  EXPECT_FALSE(lx.symbol("()"));
  EXPECT_EQ(lx.mark().off, 1u);  // the "(" is consumed
  const ParseError e = lx.error();
  EXPECT_EQ(e.pos, (SourcePos{"f", 1, 1}));
  EXPECT_EQ(e.explanation, "\nunexpected \"(\"\nexpecting \"()\"");
}

}  // namespace
}  // namespace kelvarn
