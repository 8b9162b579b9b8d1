// The text readers of the built-in types: decimal integers and quoted strings with C escapes.
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"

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

// One digit more of the magnitude. A limit below 2^32 leaves room for one
// more digit in the magnitude: compare after the step.
constexpr std::string_view kNarrowDigitStep = R"(
  magnitude = magnitude * 10 + digit;
  if (magnitude > limit) {
  	TEXTREAD_NOTE(furthest, p);
  	return NULL; /* failed: out of range */
  }
)";
// The limits of 64 bits and of plain int and uint (whose width the compiler
// does not know): compare before the step.
constexpr std::string_view kWideDigitStep = R"(
  if (magnitude > limit / 10 || limit - magnitude * 10 < digit) {
  	TEXTREAD_NOTE(furthest, p);
  	return NULL; /* failed: out of range */
  }
  magnitude = magnitude * 10 + digit;
)";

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
void emitReaderAt(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  const Param params[] = {{"const char *", "p"}, {getTypeType(t) + "*", "x"}, {"const char **", "furthest"}};
  e.function("const char *", TMethodName::TMread, t, {"at"}, params, [&] {
    e.line("{");
    e.indent(body);
    e.line("}");
  });
}

// <type>_read(cx, str, x, cont0): the whole text is one value; a NULL
// context, text or target stops the program with the reader's name. A failed
// read of a value held by pointer (the string) leaves NULL in *x rather
// than what was read before the failure.
void emitScalarReader(Emission& e, const TypeRef& t, bool byPointer) {
  const Param params[] = {{"const char *", "str"}, {getTypeType(t) + "*", "x"}, {"void *", "cont0"}};
  e.function("const char *", TMethodName::TMread, t, {}, params, [&] {
    e.block(R"(
      {
      	GC_REQUIRE(cx != NULL, "$read$", "NULL context");
      	GC_REQUIRE(str != NULL, "$read$", "NULL text");
      	GC_REQUIRE(x != NULL, "$read$", "NULL target");
      	const char *furthest = str;
      	const char *p = $read_at$;
      	(void)cont0;
      	if (p != NULL) {
      		TEXTREAD_SKIP(p);
      		if (*p == '\0') {
      			return NULL; /* OK */
      		}
      		TEXTREAD_NOTE(&furthest, p);
      	}
    )",
            {{"read_at", e.call(TMethodName::TMread, t, {"at"}, {"str", "x", "&furthest"})},
             {"read", e.name(TMethodName::TMread, t)}});
    if (byPointer) e.line("\t*x = NULL;");
    e.block(R"(
      	return furthest; /* failed */
      }
    )");
  });
}

void emitIntReaderBody(Emission& e, const TypeRef& t) {
  const auto& p = std::get<TypePrimInt>(t);
  const auto limits = magnitudeLimits(p);
  e.block(R"(
    const char *end;
    unsigned long long magnitude, limit;
    unsigned digit;
    int negative;
    unsigned long parens = 0;
    (void)cx;
  )");
  e.block(kOpenParens);
  e.block(R"(
    negative = *p == '-';
    end = negative || *p == '+' ? p + 1 : p;
    digit = (unsigned)(*end - '0');
    if (digit > 9) {
    	TEXTREAD_NOTE(furthest, p);
    	return NULL; /* failed */
    }
    limit = negative ? $negative_limit$ : $positive_limit$;
    magnitude = 0;
    do {
  )",
          {{"negative_limit", limits.first}, {"positive_limit", limits.second}});
  e.indent([&] {
    e.block(p.bits == 8 || p.bits == 16 || p.bits == 32 ? kNarrowDigitStep : kWideDigitStep);
    e.line("digit = (unsigned)(*++end - '0');");
  });
  e.line("} while (digit <= 9);");
  if (p.isSigned)
    e.block(R"(
      /* the least value's magnitude has no positive counterpart: negate one less */
      *x = negative && magnitude != 0 ? -1 - (long long)(magnitude - 1) : (long long)magnitude;
    )");
  else
    e.line("*x = magnitude;");
  e.block(R"(
    p = end;
    if (TEXTREAD_IS_WORD(*p)) {
    	TEXTREAD_NOTE(furthest, p);
    	return NULL; /* failed: need at least one space between words */
    }
  )");
  e.block(kCloseParens);
}

// The escapes of one character each: the character after the backslash and
// the C escape of the byte it stands for.
struct SimpleEscape {
  std::string_view caseLabel;
  std::string_view literal;
};
constexpr SimpleEscape kSimpleEscapes[] = {
    {"'a'", R"("\a")"}, {"'b'", R"("\b")"}, {"'t'", R"("\t")"},  {"'n'", R"("\n")"},     {"'v'", R"("\v")"},
    {"'f'", R"("\f")"}, {"'r'", R"("\r")"}, {"'\"'", R"("\"")"}, {R"('\\')", R"("\\")"},
};

// The loop over the string's characters up to the closing quote.
void emitStringLoop(Emission& e) {
  e.line("for (; *p != '\"' && *p != '\\0'; p++) {");
  e.indent([&] {
    e.block(R"(
      if (*p != '\\') {
        continue;
      }
      if (lastpos < p) {
        QLstring_add_chararray(cx, tail, lastpos, p - lastpos);
      }
      p++;
      switch (*p) {
      case '\0':
        TEXTREAD_NOTE(furthest, p - 1);
        return NULL; /* premature end of string */
    )");
    for (const SimpleEscape& escape : kSimpleEscapes)
      e.block(R"(
        case $char$:
          QLstring_add_chararray(cx, tail, $literal$, 1);
          break;
      )",
              {{"char", escape.caseLabel}, {"literal", escape.literal}});
    // Up to three octal digits; the position rests on the last one taken.
    e.block(R"(
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        octbuf = *p - '0';
        p++;
        if (*p >= '0' && *p <= '7') {
          octbuf = octbuf * 8 + (*p - '0');
          p++;
          if (*p >= '0' && *p <= '7') {
            octbuf = octbuf * 8 + (*p - '0');
          } else {
            p--;
          }
        } else {
          p--;
        }
        QLstring_add_chararray(cx, tail, &octbuf, 1);
        break;
      default:
        lastpos = p; /* merely ignore '\' */
        continue;
      }
      while (tail->next != NULL) tail = tail->next;
      lastpos = p + 1;
    )");
  });
  e.line("}");
}

void emitStringReaderBody(Emission& e, const TypeRef& t) {
  e.block(R"(
    char octbuf;
    const char *lastpos;
    struct QLstring *tail;
    unsigned long parens = 0;
  )");
  e.block(kOpenParens);
  e.block(R"(
    if (*p != '"') {
      TEXTREAD_NOTE(furthest, p);
      return NULL; /* failed */
    }
    p++;
    *x = $new$;
    tail = *x; /* the last chunk: appending from there does not walk the whole string */
    lastpos = p;
  )",
          {{"new", e.call(TMethodName::TMnew, t, {})}});
  emitStringLoop(e);
  e.block(R"(
    if (*p == '\0') {
      TEXTREAD_NOTE(furthest, p);
      return NULL; /* un-quoted string */
    }
    if (lastpos < p) {
      QLstring_add_chararray(cx, tail, lastpos, p - lastpos);
    }
    p++;
  )");
  e.block(kCloseParens);
}

}  // namespace

std::pair<std::string_view, std::string_view> intMagnitudeLimits(const TypePrimInt& p) { return magnitudeLimits(p); }

// A decimal number: an optional sign and one or more digits, converted here
// rather than with strtoll/strtoull (which cost more than the rest of the
// reader together). The magnitude grows digit by digit only while it stays
// within its type's limit for the sign read, so it never overflows; a number
// past the limit fails where it begins. The value is stored only when it
// lies within its type's range. A letter or digit may not follow it.
void emitReadInt(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitReadMachine(e);
  e.filepart({"00PrimInt.c", slot::kIncludes, "include limits"}, [&] { e.line("#include <limits.h>"); });
  emitReaderAt(e, t, [&] { emitIntReaderBody(e, t); });
  emitScalarReader(e, t, false);
}

// A string between double quotes with the C escapes. Runs of plain
// characters are appended in one piece each, to the string's last chunk,
// which the reader keeps, so that a long string is not walked from its head
// for every escape.
void emitReadString(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitReaderAt(e, t, [&] { emitStringReaderBody(e, t); });
  emitScalarReader(e, t, true);
}

}  // namespace kelvarn::textread
