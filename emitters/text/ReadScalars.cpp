// The text readers of the built-in types: decimal integers and quoted strings with C escapes.
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"

extern const std::string_view kelvarn_text_PrimInt_c;

namespace kelvarn::textread {

namespace {

// The largest magnitudes that a number of the integer type may have after a
// minus sign and without one: those of its width (int32 is -2147483648 ..
// 2147483647 also where its C type, long, is wider), of the C type for plain
// int and uint; an unsigned number may carry a minus sign only before 0.
struct MagnitudeLimits {
  int bits;  // 0: plain int and uint
  std::string_view unsignedMax, signedNegative, signedPositive;
};
constexpr MagnitudeLimits kMagnitudeLimits[] = {
    {8, "255", "128", "127"},
    {16, "65535", "32768", "32767"},
    {32, "4294967295ull", "2147483648ull", "2147483647ull"},
    {64, "18446744073709551615ull", "9223372036854775808ull", "9223372036854775807ull"},
    {0, "UINT_MAX", "(unsigned long long)-(INT_MIN + 1) + 1", "INT_MAX"},
};
std::pair<std::string_view, std::string_view> magnitudeLimits(const TypePrimInt& p) {
  const MagnitudeLimits* limits = &kMagnitudeLimits[std::size(kMagnitudeLimits) - 1];  // plain int and uint
  for (const MagnitudeLimits& l : kMagnitudeLimits)
    if (l.bits == p.bits) limits = &l;
  if (p.isSigned) return {limits->signedNegative, limits->signedPositive};
  return {"0", limits->unsignedMax};
}

// Opening parentheses before a value: counted, closed after it.
constexpr std::string_view kOpenParens = R"(
  TEXTREAD_SKIP(p);
  while (*p == '(') {
  	parens++;
  	p++;
  	TEXTREAD_SKIP(p);
  }
)";
constexpr std::string_view kCloseParens = R"(
  for (; parens != 0; parens--) {
  	TEXTREAD_SKIP(p);
  	if (*p != ')') {
  		TEXTREAD_NOTE(furthest, p);
  		return NULL; /* failed */
  	}
  	p++;
  }
  return p;
)";

// <type>_read_at(cx, p, x, furthest): the value at `p` into `*x`; the
// position after it, or NULL with the failure noted in `*furthest`.
// `aligned`: its code starts a 64-byte line (Emission::alignedFunction).
void emitReaderAt(Emission& e, const TypeRef& t, FunctionRef<void()> body, bool aligned = false) {
  const Param params[] = {{"const char *", "p"}, {getTypeType(t) + "*", "x"}, {"const char **", "furthest"}};
  const auto define = [&] {
    e.line("{");
    e.indent([&] {
      e.block(R"(
        GC_REQUIRE(p != NULL, "$read_at$", "NULL text");
        GC_REQUIRE(x != NULL, "$read_at$", "NULL target");
        GC_REQUIRE(furthest != NULL, "$read_at$", "NULL furthest");
      )",
              {{"read_at", e.name(TMethodName::TMread, t, {"at"})}});
      body();
    });
    e.line("}");
  };
  if (aligned)
    e.alignedFunction("const char *", TMethodName::TMread, t, {"at"}, params, define);
  else
    e.function("const char *", TMethodName::TMread, t, {"at"}, params, define);
}

// An integer: the number through textread_decimal, which sets `negative`
// once its digits are read within the limits: the value is stored then,
// also when what follows the number fails the read.
void emitIntReaderWhole(Emission& e, const TypeRef& t) {
  const auto& p = std::get<TypePrimInt>(t);
  const auto limits = magnitudeLimits(p);
  emitPublicReader(e, t, R"(
    const char *furthest = str, *p;
    unsigned long long magnitude;
    int negative = -1;
  )",
                   R"(
    p = textread_decimal(str, $negative_limit$, $positive_limit$, &magnitude, &negative, &furthest);
    if (negative >= 0)
    	*x = $value$;
    return textread_whole(p, furthest);
  )",
                   {{"negative_limit", limits.first},
                    {"positive_limit", limits.second},
                    {"value", p.isSigned ? "textread_signed_decimal(magnitude, negative)" : "magnitude"}});
}

// A string, in any number of parentheses: its end found as the automaton's
// scanner finds it, its characters converted by textread_string. A failed
// read leaves NULL in *x.
void emitStringReaderWhole(Emission& e, const TypeRef& t) {
  emitPublicReader(e, t, R"(
    const char *p = str, *q;
    unsigned long parens = 0;
  )",
                   R"(
    *x = NULL;
    TEXTREAD_SKIP(p);
    for (; *p == '('; parens++) {
    	p++;
    	TEXTREAD_SKIP(p);
    }
    if (*p != '"')
    	return p; /* failed */
    for (q = p + 1; *q != '"'; q += *q == '\\' ? 2 : 1)
    	if (*q == '\0' || (*q == '\\' && q[1] == '\0'))
    		return q; /* failed: the string is not closed */
    for (q++; parens != 0; parens--, q++) {
    	TEXTREAD_SKIP(q);
    	if (*q != ')')
    		return q; /* failed */
    }
    TEXTREAD_SKIP(q);
    if (*q != '\0')
    	return q; /* failed */
    *x = textread_string(cx, p, TEXTREAD_BIG);
    return NULL; /* OK */
  )");
}

// The number through textread_decimal, which sets `negative` once its digits
// are read within the limits: the value is stored then, also when what
// follows the number fails the read.
void emitIntReaderBody(Emission& e, const TypeRef& t) {
  const auto& p = std::get<TypePrimInt>(t);
  const auto limits = magnitudeLimits(p);
  e.block(R"(
    unsigned long long magnitude;
    int negative = -1;
    (void)cx;
    p = textread_decimal(p, $negative_limit$, $positive_limit$, &magnitude, &negative, furthest);
    if (negative >= 0)
  )",
          {{"negative_limit", limits.first}, {"positive_limit", limits.second}});
  e.indent([&] { e.line(p.isSigned ? "*x = textread_signed_decimal(magnitude, negative);" : "*x = magnitude;"); });
  e.line("return p;");
}

// A string in any number of parentheses: its end found as the automaton's
// scanner finds it, its characters converted by textread_string, as the
// build functions convert them.
void emitStringReaderBody(Emission& e) {
  e.block(R"(
    const char *q;
    unsigned long parens = 0;
  )");
  e.block(kOpenParens);
  e.block(R"(
    if (*p != '"') {
    	TEXTREAD_NOTE(furthest, p);
    	return NULL; /* failed */
    }
    for (q = p + 1; *q != '"'; q += *q == '\\' ? 2 : 1)
    	if (*q == '\0' || (*q == '\\' && q[1] == '\0')) {
    		TEXTREAD_NOTE(furthest, q);
    		return NULL; /* the string is not closed */
    	}
    *x = textread_string(cx, p, TEXTREAD_BIG);
    p = q + 1;
  )");
  e.block(kCloseParens);
}

}  // namespace

std::pair<std::string_view, std::string_view> intMagnitudeLimits(const TypePrimInt& p) { return magnitudeLimits(p); }

// A decimal number: an optional sign and one or more digits within its
// type's limits, read by the integers' shared reader (PrimInt.c).
void emitReadInt(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitReadMachine(e);
  e.filepart({"00PrimInt.c", slot::kIncludes, "include limits"}, [&] { e.line("#include <limits.h>"); });
  e.filepart({"00PrimInt.c", slot::kWalkRuntime, "integers"}, [&] { emitFixedText(e, kelvarn_text_PrimInt_c); });
  emitIntReaderWhole(e, t);
}

// A string between double quotes with the C escapes. Runs of plain
// characters are appended in one piece each, to the string's last chunk,
// which the reader keeps, so that a long string is not walked from its head
// for every escape.
void emitReadString(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitStringReaderWhole(e, t);
}

void emitReaderAtOf(Emission& e, const FieldSpec& field) {
  const TypeRef& t = getType(field);
  if (std::holds_alternative<TypePrimString>(t)) {
    emitReaderAt(e, t, [&] { emitStringReaderBody(e); });
  } else if (std::holds_alternative<TypePrimInt>(t)) {
    // Each number reader starts a 64-byte line of its own: where the linker
    // puts it then does not move its digit loop across an instruction fetch
    // boundary, which made a short list's read vary by a tenth in time from
    // one program to another with the same instructions.
    emitReaderAt(
        e, t, [&] { emitIntReaderBody(e, t); }, true);
  }
}

}  // namespace kelvarn::textread
