// Tests of the integer codec texts, also compiled and run as C.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "ToolkitSupport.hpp"
#include "support/PartCase.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

using namespace kelvarn::testing;

// The text that a codec helper writes for one type and byte order, or
// within an indented block.
struct CodecCase {
  // Key of the golden row and the printed name of the test instance.
  const char* name;
  TypePrimInt type;
  // Chooses big-endian byte order when true, little-endian when false.
  bool big;
  // Chooses emitDecoding when true, emitEncoding when false.
  bool decoding;
  // When true, the helper is called inside one e.indent level, to check that it writes at the
  // caller's indentation.
  bool indented = false;
};

// Lets gtest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& os, const CodecCase& c) { return os << c.name; }

const CodecCase kCases[] = {
    // Encoding: one line per byte.
    {"EncodeInt16Big", primInt(true, 16), true, false},
    {"EncodeUint32Little", primInt(false, 32), false, false},
    {"EncodeIntLittle", primInt(true, 0), false, false},
    {"EncodeInt64Big", primInt(true, 64), true, false},
    {"EncodeUint8Big", primInt(false, 8), true, false},
    {"EncodeInt8Little", primInt(true, 8), false, false},
    // Written at the caller's level.
    {"EncodeIndented", primInt(false, 8), true, false, true},
    // Decoding builds the unsigned value and sign-extends it.
    {"DecodeUint16Big", primInt(false, 16), true, true},
    {"DecodeUintLittle", primInt(false, 0), false, true},
    {"DecodeInt8Little", primInt(true, 8), false, true},
    {"DecodeInt64Big", primInt(true, 64), true, true},
};

// The expected text of every row.
PartGoldens goldens("core/CodecParts.parts");

class IntegerCodecPart : public ::testing::TestWithParam<CodecCase> {};

// Renders the chosen helper's text, adds a final newline, and compares the result with the golden
// row stored under the case's name.
TEST_P(IntegerCodecPart, HasItsText) {
  const CodecCase& c = GetParam();
  const auto write = [&c](Emission& e) {
    if (c.decoding)
      emitDecoding(e, c.type, c.big);
    else
      emitEncoding(e, c.type, c.big);
  };
  goldens.check(c.name, render([&](Emission& e) {
                          if (c.indented)
                            e.indent([&] { write(e); });
                          else
                            write(e);
                        }) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Helpers, IntegerCodecPart, goldens.rows(kCases), partCaseName);

// A string type and a named type are each passed to both helpers. Each call must throw
// CompilerError with exactly this text; returning normally counts as a failure. One Emission is
// reused for both calls.
TEST(IntegerCodecText, NonIntegerTypesAreRefused) {
  const TypeRef notInts[] = {TypePrimString{}, TypeName{"Foo", nullptr}};
  for (const auto& t : notInts) {
    Emission e(testEnv());
    try {
      emitEncoding(e, t, true);
      ADD_FAILURE() << "no error";
    } catch (const CompilerError& err) {
      EXPECT_STREQ(err.what(), "Type Error (invalid value)");
    }
    try {
      emitDecoding(e, t, false);
      ADD_FAILURE() << "no error";
    } catch (const CompilerError& err) {
      EXPECT_STREQ(err.what(), "Type Error (invalid value)");
    }
  }
}

// ---- Compiled with the system C compiler ----------------------------------

// Compiles `source` strictly, with the undefined-behaviour sanitizer, runs it
// and returns its exit status; what the compiler or the program wrote goes
// to `out`.
int compileAndRun(const std::string& name, const std::string& source, std::string& out) {
  // Each program gets its own directory, which is removed before returning, so the compiler's or
  // program's output survives only in `out`.
  const auto dir = freshDir("toolkit-" + name);
  writeFile(dir / (name + ".c"), source);
  // -Werror turns any warning in the emitted C into a failed compile. -fno-sanitize-recover=all
  // makes any undefined behaviour end the program with a nonzero status instead of just printing a
  // message.
  auto r = shell("cc -std=c99 -pedantic -Wall -Wextra -Werror -fsanitize=undefined -fno-sanitize-recover=all -o " +
                     name + " " + name + ".c",
                 dir);
  // The program is run only after a clean compile; otherwise the compiler's output is labelled so
  // a build failure can be told apart from a failed check.
  if (r.status == 0)
    r = shell("./" + name, dir);
  else
    r.out = "compile failed:\n" + r.out;
  std::filesystem::remove_all(dir);
  out = r.out;
  return r.status;
}

struct IntCase {
  TypePrimInt type;
  std::vector<std::string> values;  // C expressions of the values at the width's limits
};

// The two's-complement bytes of `v` in `n` bytes.
std::string byteList(std::uint64_t v, int n, bool big) {
  // Takes the low n bytes of v. For example, v = 0x0102 and n = 2 give shifts 8 then 0 for big, so
  // "1, 2", and shifts 0 then 8 for little, so "2, 1". Higher bits are ignored, which turns a
  // sign-extended negative into its n-byte two's complement.
  std::string out;
  for (int i = 0; i < n; ++i) {
    const int shift = 8 * (big ? n - 1 - i : i);
    if (i) out += ", ";
    out += std::to_string((v >> shift) & 0xFF);
  }
  return out;
}

// Indents the helper's text one level so it can sit as the body of a C function.
std::string emitted(const std::function<void(Emission&)>& action) {
  return render([&](Emission& e) { e.indent([&] { action(e); }); });
}

TEST(IntegerCodecC, EveryWidthRoundTripsItsLimitsInBothByteOrders) {
  // Values as (C expression, two's-complement bits).
  struct Value {
    std::string expr;
    std::uint64_t bits;
  };
  auto signedValues = [](int w) {
    // 1ULL << 64 is undefined in C++, so the 64-bit mask is written as ~0ULL instead.
    const std::uint64_t mask = w == 64 ? ~0ULL : (1ULL << w) - 1;
    const std::uint64_t minBits = 1ULL << (w - 1);
    const std::string maxExpr = std::to_string((1ULL << (w - 1)) - 1);
    // The minimum is written as -max - 1 because the C literal for its magnitude, such as
    // 9223372036854775808 at width 64, does not fit long long. For w = 8 the list is -128 (0x80),
    // 127 (0x7F), -1 (0xFF), 0, 1, -2 (0xFE) and -64 ((0xFF << 6) & 0xFF = 0xC0).
    return std::vector<Value>{{"(-" + maxExpr + "LL - 1)", minBits},
                              {maxExpr + "LL", minBits - 1},
                              {"-1", mask},
                              {"0", 0},
                              {"1", 1},
                              {"-2", mask - 1},
                              {"-" + std::to_string(1ULL << (w - 2)) + "LL", (mask << (w - 2)) & mask}};
  };
  auto unsignedValues = [](int w) {
    const std::uint64_t mask = w == 64 ? ~0ULL : (1ULL << w) - 1;
    // For w = 8 this gives 255, 128, 127, 254, 0 and 1: both ends, and the values on each side of
    // the top bit.
    return std::vector<Value>{{std::to_string(mask) + "ULL", mask},
                              {std::to_string(1ULL << (w - 1)) + "ULL", 1ULL << (w - 1)},
                              {std::to_string((1ULL << (w - 1)) - 1) + "ULL", (1ULL << (w - 1)) - 1},
                              {std::to_string(mask - 1) + "ULL", mask - 1},
                              {"0", 0},
                              {"1", 1}};
  };

  std::string functions;
  std::string checks;
  int caseNo = 0;
  for (bool isSigned : {true, false}) {
    for (int bits : {8, 16, 32, 64, 0}) {
      const TypePrimInt t = primInt(isSigned, bits);
      // Width 0 is tested as 32 bits: for it the checks expect 4 bytes and the 32-bit limits.
      const int width = bits == 0 ? 32 : bits;
      const int n = width / 8;
      const std::string name = getTypeName(t);
      const std::string ctype = getTypeType(t);
      for (bool big : {true, false}) {
        const std::string suffix = name + (big ? "_big" : "_little");
        // The C type text is joined straight to the parameter name with no space, so getTypeType's
        // text must end in a space or a star for this to compile.
        functions += "static void enc_" + suffix + "(" + ctype + "x, char *buf)\n{\n" +
                     emitted([&](Emission& e) { emitEncoding(e, t, big); }) + "\n}\n\n";
        functions += "static int dec_" + suffix + "(const char *str, " + ctype + "*x)\n{\n" +
                     emitted([&](Emission& e) { emitDecoding(e, t, big); }) + "\n}\n\n";
        for (const auto& v : isSigned ? signedValues(width) : unsignedValues(width)) {
          // caseNo identifies the failing value in the program's output; the hand-written
          // byte-string checks below use 0.
          ++caseNo;
          checks += "\t{\n\t\tstatic const unsigned char want[] = {" + byteList(v.bits, n, big) + "};\n";
          checks += "\t\t" + ctype + "v = (" + ctype + ")" + v.expr + ";\n";
          // buf has 8 bytes, enough for the widest (64-bit) encoding; only the first n are
          // compared.
          checks += "\t\t" + ctype + "back = 0;\n\t\tchar buf[8];\n";
          checks += "\t\tenc_" + suffix + "(v, buf);\n";
          checks += "\t\tif (memcmp(buf, want, " + std::to_string(n) + ") != 0) fail(" + std::to_string(caseNo) +
                    ", \"encode " + suffix + " " + v.expr + "\");\n";
          // The decoder must report that it consumed exactly n bytes, and the value it returns
          // must equal the original.
          checks += "\t\tif (dec_" + suffix + "((const char *)want, &back) != " + std::to_string(n) + ") fail(" +
                    std::to_string(caseNo) + ", \"decode length " + suffix + "\");\n";
          checks += "\t\tif (back != v) fail(" + std::to_string(caseNo) + ", \"decode " + suffix + " " + v.expr +
                    "\");\n\t}\n";
        }
      }
    }
  }
  // The byte strings named where the decoders were faulty.
  checks += R"(	{
		unsigned long long u64 = 0;
		unsigned long u32 = 0;
		long i32 = 0;
		signed char i8 = 0;
		if (dec_uint64_big("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", &u64) != 8 || u64 != 4294967295ULL) fail(0, "uint64 00000000FFFFFFFF");
		if (dec_uint32_big("\xFF\xFF\xFF\xFE", &u32) != 4 || u32 != 4294967294UL) fail(0, "uint32 FFFFFFFE");
		if (dec_uint32_little("\x01\x00\x00\x00", &u32) != 4 || u32 != 1UL) fail(0, "uint32 little 01000000");
		if (dec_uint32_big("\x01\x00\x00\x00", &u32) != 4 || u32 != 16777216UL) fail(0, "uint32 big 01000000");
		if (dec_int32_big("\xFF\xFF\xFF\xFF", &i32) != 4 || i32 != -1L) fail(0, "int32 FFFFFFFF");
		if (dec_int8_big("\xFF", &i8) != 1 || i8 != -1) fail(0, "int8 FF");
	}
)";
  // fail prints the case and counts it, and main returns 1 after any failure, so a wrong byte
  // shows both in the exit status and in the printed output.
  const std::string source =
      "#include <stdio.h>\n#include <string.h>\n\nstatic int failures;\n\n"
      "static void fail(int n, const char *what)\n{\n\tprintf(\"case %d: %s\\n\", n, what);\n"
      "\tfailures++;\n}\n\n" +
      functions + "int main(void)\n{\n" + checks + "\treturn failures != 0;\n}\n";
  std::string out;
  EXPECT_EQ(compileAndRun("codec", source, out), 0) << out;
  EXPECT_EQ(out, "");
}

// cStringText is checked by compiling its output. The compiled literal must hold exactly the
// original bytes and its terminator, so sizeof lit equals the byte count plus one.
TEST(IntegerCodecC, EscapedLiteralsHoldExactlyTheirBytes) {
  std::string literal;
  // Every byte value except 0, which would end the C string in the middle.
  for (int b = 1; b < 256; ++b) literal += static_cast<char>(b);
  std::string trigraphs;
  for (char c : std::string_view("=/'()!<>-")) trigraphs += std::string("??") + c;
  // "a\0" "0b" is split so the C++ compiler reads \0 and then the digit 0, giving the 4 bytes 'a',
  // 0, '0', 'b'. Likewise "\x80" "9" keeps 9 out of the hex escape. cStringText must write these
  // so that the following digit does not extend the escape.
  const std::vector<std::string> literals = {"plain text", "say \"hi\" \\ ok", trigraphs + "???",
                                             std::string("a\0"
                                                         "0b",
                                                         4) +
                                                 "\n7\x80"
                                                 "9",
                                             literal};
  std::string checks;
  for (std::size_t i = 0; i < literals.size(); ++i) {
    std::string bytes;
    for (unsigned char ch : literals[i]) bytes += std::to_string(ch) + ", ";
    const std::string ix = std::to_string(i);
    checks += "\t{\n\t\tstatic const char lit[] = \"" + cStringText(literals[i]) + "\";\n";
    // The trailing 0 stands for the literal's terminator.
    checks += "\t\tstatic const unsigned char want[] = {" + bytes + "0};\n";
    checks += "\t\tif (sizeof lit != sizeof want || memcmp(lit, want, sizeof want) != 0) {\n";
    checks += "\t\t\tprintf(\"literal " + ix + "\\n\");\n\t\t\tfailures++;\n\t\t}\n\t}\n";
  }
  const std::string source = "#include <stdio.h>\n#include <string.h>\n\nint main(void)\n{\n\tint failures = 0;\n" +
                             checks + "\treturn failures != 0;\n}\n";
  std::string out;
  EXPECT_EQ(compileAndRun("literals", source, out), 0) << out;
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kelvarn
