// The lexer of definition files.
#include "frontend/Lexer.hpp"

#include <array>
#include <string>
#include <unordered_set>
#include <utility>

namespace kelvarn {

namespace {

// Input is read one byte per character; only ASCII bytes are letters, digits
// or white space.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// These are the identifier characters; reserved() also refuses a word that one of these follows,
// so "type" does not match the start of "types".
bool isIdentLetter(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '\'' || c == '#'; }
// These are the operator characters; reservedOp() refuses an operator that one of these follows,
// so "=" does not match the start of "==" or "=>".
bool isOpChar(char c) { return std::string_view(":!#$%&*+./<=>?@\\^|-~").find(c) != std::string_view::npos; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Gives the digit value for 0-9, a-f and A-F; any other character gives 99, which no base reaches,
// so every `digitValue(c) < base` loop stops there. A letter ends a decimal run the same way: 'a'
// is 10, which is not below 10.
int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A character as a Haskell character literal: 'x', '\'' or '\\'.
std::string quoteChar(char c) {
  // A quote or backslash gets a backslash in front of it.
  if (c == '\'' || c == '\\') return std::string("'\\") + c + "'";
  return std::string("'") + c + "'";
}

std::string quoted(std::string_view s) {
  std::string out(1, '"');
  out += s;
  out += '"';
  return out;
}

// "a", "a or b", "a, b or c"; duplicates and empty texts dropped.
std::string commasOr(const std::vector<std::string>& items) {
  // Duplicates are found by scanning what is already kept, so the first occurrence fixes the
  // order: {"a", "", "b", "a", "c"} gives "a, b or c".
  std::vector<std::string> clean;
  for (const auto& s : items) {
    if (s.empty()) continue;
    bool seen = false;
    for (const auto& t : clean) seen = seen || t == s;
    if (!seen) clean.push_back(s);
  }
  std::string out;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    // The last item is joined with " or ", earlier ones with ", "; a single item stands alone.
    if (i > 0) out += i + 1 == clean.size() ? " or " : ", ";
    out += clean[i];
  }
  return out;
}

// The control character names of escapes; three-letter names first, so that
// "SOH" is read before "SO".
struct AsciiName {
  std::string_view name;
  char code;
};
// escape() scans this table in order and takes the first name fully matched at the position,
// adding its code as one byte.
constexpr std::array<AsciiName, 34> kAsciiNames{{
    {"NUL", 0},  {"SOH", 1},  {"STX", 2},  {"ETX", 3},  {"EOT", 4},  {"ENQ", 5},   {"ACK", 6},
    {"BEL", 7},  {"DLE", 16}, {"DC1", 17}, {"DC2", 18}, {"DC3", 19}, {"DC4", 20},  {"NAK", 21},
    {"SYN", 22}, {"ETB", 23}, {"CAN", 24}, {"SUB", 26}, {"ESC", 27}, {"DEL", 127}, {"BS", 8},
    {"HT", 9},   {"LF", 10},  {"VT", 11},  {"FF", 12},  {"CR", 13},  {"SO", 14},   {"SI", 15},
    {"EM", 25},  {"FS", 28},  {"GS", 29},  {"RS", 30},  {"US", 31},  {"SP", 32},
}};

// The prefixed forms of natural numbers, tried in this order.
struct NumberForm {
  std::string_view prefixes;
  unsigned base;
  std::string_view digitLabel;
};
// naturalNumber() picks the first form whose prefix letters hold the character after a leading
// '0', so "0x1F" is hexadecimal 31 and "0d12" is decimal 12.
constexpr std::array<NumberForm, 4> kNumberForms{{
    {"xXhH", 16, "hexadecimal digit"},
    {"oO", 8, "octal digit"},
    {"bB", 2, "binary digit"},
    {"nNdDtT", 10, "digit"},
}};

// A view of `name` valid until the program ends, for the positions: each
// name is kept once. The set's strings do not move as it grows, and it is
// never freed, so the views outlive every value that holds one. The front
// end runs on one thread.
std::string_view keepFileName(const std::string& name) {
  // Elements of an unordered_set keep their address when it rehashes, and inserting a name already
  // present returns the kept copy, so each name is stored once.
  static auto* kept = new std::unordered_set<std::string>;
  return *kept->insert(name).first;
}

}  // namespace

// text_ only views `text`, so the caller's buffer must outlive the lexer; the file name is
// interned so that positions and errors can hold a view of it.
Lexer::Lexer(std::string_view text, std::string fileName) : text_(text), file_(keepFileName(fileName)) {}

// Moves `p` over the character `c`: a newline starts the next line, a TAB
// goes to the next tab stop (columns 9, 17, 25, ...).
static void stepOver(char c, LexPos& p) {
  if (c == '\n') {
    ++p.line;
    p.column = 1;
  } else if (c == '\t') {
    // Tab stops fall every 8 columns: column 1 or 5 goes to 9, and column 9 goes to 17.
    p.column = (p.column - 1) / 8 * 8 + 9;
  } else {
    ++p.column;
  }
  ++p.off;
}

// Steps one byte at a time so that lines and columns follow newlines and TABs; the caller must
// make sure `n` bytes remain, as each one is read from text_.
void Lexer::advance(std::size_t n) {
  const std::size_t end = pos_.off + n;
  while (pos_.off < end) stepOver(text_[pos_.off], pos_);
}

// "abc" against remaining text "abx" gives 2; the end of the text also stops the count, and
// nothing is consumed.
std::size_t Lexer::matchLength(std::string_view text) const {
  std::size_t k = 0;
  while (k < text.size() && has(k) && text_[pos_.off + k] == text[k]) ++k;
  return k;
}

// ---- Errors ----

void Lexer::record(const LexPos& at, Kind kind, Form form, std::string_view text, char c) {
  // Only the furthest failures are kept: a later offset discards everything recorded before, an
  // earlier one is ignored, and an equal one is added. Failures at 10, then 12, then 11 leave only
  // what was recorded at 12.
  if (!failed_ || at.off > errPos_.off) {
    failed_ = true;
    errPos_ = at;
    errors_.clear();
  } else if (at.off < errPos_.off) {
    return;
  }
  errors_.push_back(Entry{kind, form, c, text});
}

void Lexer::expected(std::string_view label) { record(pos_, Kind::Expect, Form::Plain, label); }

void Lexer::message(std::string_view msg) { record(pos_, Kind::Message, Form::Plain, msg); }

// Renders the entries of one kind in the order they were recorded; error() then joins and
// deduplicates them.
std::vector<std::string> Lexer::texts(Kind kind) const {
  std::vector<std::string> out;
  for (const Entry& e : errors_) {
    if (e.kind != kind) continue;
    switch (e.form) {
      case Form::Plain:
        out.emplace_back(e.text);
        break;
      case Form::Quoted:
        out.push_back(quoted(e.text));
        break;
      case Form::EndOfQuoted:
        out.push_back("end of " + quoted(e.text));
        break;
      case Form::Char:
        out.push_back(quoteChar(e.c));
        break;
    }
  }
  return out;
}

ParseError Lexer::error() const {
  // With no failure recorded, the current position is reported.
  const LexPos at = failed_ ? errPos_ : pos_;
  std::string expl;
  // An explicit unexpected entry wins; otherwise the byte at the error position, or the end of
  // input, is named.
  if (const std::vector<std::string> unexpected = texts(Kind::Unexpected); !unexpected.empty())
    expl += "\nunexpected " + commasOr(unexpected);
  else if (at.off >= text_.size())
    expl += "\nunexpected end of input";
  else
    expl += "\nunexpected " + showString(std::string(1, text_[at.off]));
  // Each line is left out when nothing of its kind was recorded.
  if (const std::string e = commasOr(texts(Kind::Expect)); !e.empty()) expl += "\nexpecting " + e;
  if (const std::string m = commasOr(texts(Kind::Message)); !m.empty()) expl += "\n" + m;
  return ParseError(SourcePos{file_, at.line, at.column}, expl);
}

// ---- Tokens ----

bool Lexer::whiteSpace() {
  // Consumes blanks and comments until any other character or the end of the text.
  while (!atEnd()) {
    const char c = peek();
    if (isSpace(c)) {
      stepOver(c, pos_);
    } else if (c == '-' && peek(1) == '-' && has(1)) {
      // A line comment stops before its newline, which the next pass consumes as white space so
      // that the line count moves; without a newline it runs to the end of the text.
      const std::size_t nl = text_.find('\n', pos_.off);
      advance((nl == std::string_view::npos ? text_.size() : nl) - pos_.off);
    } else if (c == '{' && peek(1) == '-' && has(1)) {
      // Nested block comments are counted, not recursed into.
      advance(2);
      std::size_t depth = 1;
      // The depth counts openers minus closers: "{- a {- b -} c -}" goes 1, 2, 1, 0. Reaching the
      // end first fails with the comment's text already consumed.
      while (depth > 0) {
        if (atEnd()) {
          expected("end of comment");
          return false;
        }
        if (peek() == '{' && peek(1) == '-' && has(1)) {
          ++depth;
          advance(2);
        } else if (peek() == '-' && peek(1) == '}' && has(1)) {
          --depth;
          advance(2);
        } else {
          advance(1);
        }
      }
    } else {
      break;
    }
  }
  return true;
}

bool Lexer::identifier(std::string& out, std::string_view label) {
  // The first character must be a letter; digits, '_', '\'' and '#' may only follow it.
  if (atEnd() || !isLetter(peek())) {
    expected(label);
    return false;
  }
  std::size_t n = 1;
  while (has(n) && isIdentLetter(peek(n))) ++n;
  out.assign(text_.substr(pos_.off, n));
  advanceInLine(n);  // identifier characters hold no TAB or newline
  // The token stays consumed even when the white space after it fails on an unterminated comment.
  return whiteSpace();
}

bool Lexer::keyword(std::string_view word, bool (*continues)(char)) {
  // Words and operators hold no TAB or newline.
  const std::size_t k = matchLength(word);
  // A partial match consumes nothing and reports the quoted word at the start.
  if (k < word.size()) {
    record(pos_, Kind::Expect, Form::Quoted, word);
    return false;
  }
  // The word matched but a continuing character follows, as with "types" for "type". Nothing is
  // consumed, but both entries are recorded past the word, so they outrank failures recorded at
  // the word's start.
  if (has(k) && continues(peek(k))) {
    LexPos at = pos_;
    at.off += k;
    at.column += static_cast<std::int64_t>(k);
    record(at, Kind::Unexpected, Form::Char, {}, peek(k));
    record(at, Kind::Expect, Form::EndOfQuoted, word);
    return false;
  }
  advanceInLine(k);
  return whiteSpace();
}

bool Lexer::reserved(std::string_view word) { return keyword(word, isIdentLetter); }

bool Lexer::reservedOp(std::string_view op) { return keyword(op, isOpChar); }

bool Lexer::symbol(std::string_view text) {
  // Symbols hold no TAB or newline.
  const std::size_t k = matchLength(text);
  // The matched prefix is consumed, so a caller testing consumedSince treats the choice as taken:
  // "->" against "-x" consumes the '-'.
  if (k < text.size()) {
    record(pos_, Kind::Expect, Form::Quoted, text);
    advanceInLine(k);
    return false;
  }
  advanceInLine(k);
  return whiteSpace();
}

bool Lexer::stringLiteral(std::string& out) {
  if (atEnd() || peek() != '"') {
    expected("literal string");
    return false;
  }
  // The output is cleared only after the opening quote is seen.
  advance(1);
  out.clear();
  for (;;) {
    if (atEnd()) {
      expected("string character");
      expected("end of string");
      return false;
    }
    const char c = peek();
    if (c == '"') {
      advance(1);
      return whiteSpace();
    }
    if (c == '\\') {
      if (!escape(out)) return false;
    } else if (static_cast<unsigned char>(c) <= 26) {
      expected("string character");
      expected("end of string");
      return false;
    } else {
      out += c;
      advanceInLine(1);
    }
  }
}

// One escape, at its backslash.
bool Lexer::escape(std::string& out) {
  // Kept so that a code above 255 is reported at the backslash, not after the digits.
  const LexPos start = pos_;
  advance(1);
  const char c = peek();
  if (atEnd()) {
    expected("escape code");
    return false;
  }
  // A gap adds nothing to `out`: a, backslash, spaces, backslash, b reads as "ab".
  if (isSpace(c)) {  // a gap: backslash, white space, backslash
    while (!atEnd() && isSpace(peek())) advance(1);
    if (!atEnd() && peek() == '\\') {
      advance(1);
      return true;
    }
    expected("end of string gap");
    return false;
  }
  static constexpr std::string_view kEscLetters = "abfnrtv\\\"'";
  static constexpr std::string_view kEscCodes = "\a\b\f\n\r\t\v\\\"'";
  // "\&" is an empty escape and adds nothing.
  if (c == '&') {
    advance(1);
    return true;
  }
  // Letters map by index into the codes: 'n' is at index 3 in both tables, giving a newline.
  if (const auto i = kEscLetters.find(c); i != std::string_view::npos) {
    out += kEscCodes[i];
    advance(1);
    return true;
  }
  // A decimal code starts at its first digit, so only 'o' and 'x' are skipped before the digits.
  if (isDigit(c) || c == 'o' || c == 'x') {
    unsigned base = 10;
    std::string_view label = "digit";
    if (c == 'o') {
      base = 8;
      label = "octal digit";
      advance(1);
    } else if (c == 'x') {
      base = 16;
      label = "hexadecimal digit";
      advance(1);
    }
    // At least one digit of the base must follow.
    if (atEnd() || digitValue(peek()) >= static_cast<int>(base)) {
      expected(label);
      return false;
    }
    unsigned value = 0;
    while (!atEnd() && digitValue(peek()) < static_cast<int>(base)) {
      value = value * base + static_cast<unsigned>(digitValue(peek()));
      if (value > 255) value = 256;  // saturate: anything above 255 is refused
      advance(1);
    }
    // "\255" and "\xFF" give byte 255; "\256" or "\o400" fail with this message.
    if (value > 255) {
      record(start, Kind::Message, Form::Plain, "character code above 255 in escape sequence");
      return false;
    }
    out += static_cast<char>(value);
    return true;
  }
  for (const auto& a : kAsciiNames) {
    if (matchLength(a.name) == a.name.size()) {
      out += a.code;
      advance(a.name.size());
      return true;
    }
  }
  if (c == '^') {
    advance(1);
    // Only 'A' to 'Z' may follow '^'.
    if (!atEnd() && peek() >= 'A' && peek() <= 'Z') {
      out += static_cast<char>(peek() - 'A');
      advance(1);
      return true;
    }
    expected("uppercase letter");
    return false;
  }
  expected("escape code");
  return false;
}

bool Lexer::naturalNumber(std::int32_t& out) {
  if (atEnd() || !isDigit(peek())) {
    expected("Natural Number");
    return false;
  }
  std::uint32_t value = 0;
  // After a leading '0' a base letter is required: for "0" alone or "07", every prefix letter is
  // recorded as expected and the parse fails with the '0' consumed.
  if (peek() == '0') {
    advance(1);
    const NumberForm* form = nullptr;
    for (const auto& f : kNumberForms)
      if (!atEnd() && f.prefixes.find(peek()) != std::string_view::npos) {
        form = &f;
        break;
      }
    if (form == nullptr) {
      for (const auto& f : kNumberForms)
        for (std::size_t i = 0; i < f.prefixes.size(); ++i)
          record(pos_, Kind::Expect, Form::Quoted, f.prefixes.substr(i, 1));
      return false;
    }
    advance(1);
    std::size_t n = 0;
    bool anyDigit = false;
    // Underscores may appear anywhere among the digits, even first; "0x1_F" gives 31. The value
    // wraps modulo 2^32 through unsigned arithmetic.
    while (has(n) && (peek(n) == '_' || digitValue(peek(n)) < static_cast<int>(form->base))) {
      if (peek(n) != '_') {
        anyDigit = true;
        value = value * form->base + static_cast<std::uint32_t>(digitValue(peek(n)));
      }
      ++n;
    }
    advanceInLine(n);
    if (!anyDigit) {
      expected(form->digitLabel);
      // Only underscores were read, as in "0x__".
      if (n > 0) message("a numeral needs at least one digit besides '_'");
      return false;
    }
  } else {
    // Plain decimal numbers take no underscores.
    while (!atEnd() && isDigit(peek())) {
      value = value * 10 + static_cast<std::uint32_t>(peek() - '0');
      advanceInLine(1);
    }
  }
  // Values of 2^31 and above become negative: "0xFFFFFFFF" gives -1.
  out = static_cast<std::int32_t>(value);
  return whiteSpace();
}

bool Lexer::wordRun(std::string& out) {
  std::size_t n = 0;
  while (has(n) && (isLetter(peek(n)) || isDigit(peek(n)) || peek(n) == '_')) ++n;
  // Fails without consuming and records nothing, so callers may try it as one alternative among
  // others.
  if (n == 0) return false;
  out.assign(text_.substr(pos_.off, n));
  advanceInLine(n);
  return whiteSpace();
}

bool Lexer::endOfInput() {
  // Does not skip white space, since the previous token already has.
  if (atEnd()) return true;
  expected("end of input");
  return false;
}

}  // namespace kelvarn
