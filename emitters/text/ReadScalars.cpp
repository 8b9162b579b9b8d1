// The text readers of the built-in types: decimal integers and quoted strings with C escapes.
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "core/FileSlots.hpp"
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
    return str; /* failed: out of range */
  }
)";
// The limits of 64 bits and of plain int and uint (whose width the compiler
// does not know): compare before the step.
constexpr std::string_view kWideDigitStep = R"(
  if (magnitude > limit / 10 || limit - magnitude * 10 < digit) {
    return str; /* failed: out of range */
  }
  magnitude = magnitude * 10 + digit;
)";

void emitIntReaderBody(Emission& e, const TypeRef& t) {
  const auto& p = std::get<TypePrimInt>(t);
  const auto limits = magnitudeLimits(p);
  e.block(R"(
    const char *end;
    unsigned long long magnitude, limit;
    unsigned digit;
    int negative;
  )");
  emitReadStackGuard(e, t);
  e.line(kSkipSpaces);
  emitReadParenthesis(e, t);
  e.block(R"(
    negative = *str == '-';
    end = negative || *str == '+' ? str + 1 : str;
    digit = (unsigned)(*end - '0');
    if (digit > 9) {
      return str; /* failed */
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
  e.line("str = end;");
  emitReadCallCont(e, true);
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
  e.line("for (; *str != '\"' && *str != '\\0'; str++) {");
  e.indent([&] {
    e.block(R"(
      if (*str != '\\') {
        continue;
      }
      if (lastpos < str) {
        QLstring_add_chararray(cx, tail, lastpos, str - lastpos);
      }
      str++;
      switch (*str) {
      case '\0':
        return str - 1; /* premature end of string */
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
        octbuf = *str - '0';
        str++;
        if (*str >= '0' && *str <= '7') {
          octbuf = octbuf * 8 + (*str - '0');
          str++;
          if (*str >= '0' && *str <= '7') {
            octbuf = octbuf * 8 + (*str - '0');
          } else {
            str--;
          }
        } else {
          str--;
        }
        QLstring_add_chararray(cx, tail, &octbuf, 1);
        break;
      default:
        lastpos = str; /* merely ignore '\' */
        continue;
      }
      while (tail->next != NULL) tail = tail->next;
      lastpos = str + 1;
    )");
  });
  e.line("}");
}

void emitStringReaderBody(Emission& e, const TypeRef& t) {
  e.block(R"(
    char octbuf;
    const char *lastpos;
    struct QLstring *tail;
  )");
  emitReadStackGuard(e, t);
  e.line(kSkipSpaces);
  emitReadParenthesis(e, t);
  e.block(R"(
    if (*str != '"') {
      return str; /* failed */
    }
    str++;
    *x = $new$;
    tail = *x; /* the last chunk: appending from there does not walk the whole string */
    lastpos = str;
  )",
          {{"new", e.call(TMethodName::TMnew, t, {})}});
  emitStringLoop(e);
  e.block(R"(
    if (*str == '\0') {
      return str; /* un-quoted string */
    }
    if (lastpos < str) {
      QLstring_add_chararray(cx, tail, lastpos, str - lastpos);
    }
    str++;
  )");
  emitReadCallCont(e, false);
}

}  // namespace

// A decimal number: an optional sign and one or more digits, converted here
// rather than with strtoll/strtoull (which cost more than the rest of the
// reader together). The magnitude grows digit by digit only while it stays
// within its type's limit for the sign read, so it never overflows; a number
// past the limit fails where it begins. The value is stored only when it
// lies within its type's range.
void emitReadInt(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitReadStackBudget(e);
  e.filepart({"00PrimInt.c", slot::kIncludes, "include limits"}, [&] { e.line("#include <limits.h>"); });
  emitReader(e, t, [&] { emitIntReaderBody(e, t); });
}

// A string between double quotes with the C escapes. Runs of plain
// characters are appended in one piece each, to the string's last chunk,
// which the reader keeps, so that a long string is not walked from its head
// for every escape.
void emitReadString(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitReader(e, t, [&] { emitStringReaderBody(e, t); });
}

}  // namespace kelvarn::textread
