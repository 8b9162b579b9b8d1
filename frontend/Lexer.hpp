// The token layer of the definition language.
//
// There is no token stream: every token operation reads its characters
// straight from the text and then skips the white space and comments after
// it. A failing operation returns false; it has consumed input exactly when
// the position moved (`consumedSince`), which is what the grammar's choices
// test to decide whether another alternative may still be tried.
//
// Failures are gathered at the furthest position reached: every failure
// records what was expected there, and when the whole parse fails the error
// names that position with everything expected at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/TypeModel.hpp"
#include "frontend/ParseError.hpp"

namespace kelvarn {

// A place in the text: byte offset, line and column (both from 1).
struct LexPos {
  std::size_t off = 0;
  std::int64_t line = 1;
  std::int64_t column = 1;
};

class Lexer {
 public:
  Lexer(std::string_view text, std::string fileName);

  // ---- Position ----
  const LexPos& mark() const { return pos_; }
  void reset(const LexPos& p) { pos_ = p; }
  bool consumedSince(const LexPos& p) const { return pos_.off != p.off; }
  bool atEnd() const { return pos_.off >= text_.size(); }
  SourcePos sourcePos() const { return SourcePos{file_, pos_.line, pos_.column}; }

  // ---- Tokens (each skips the white space and comments after it) ----

  // Blanks, line comments ("--") and nested block comments ("{-" "-}").
  // Fails only in an unterminated block comment.
  bool whiteSpace();
  // A letter, then letters, digits, '_', '\'' and '#'. `label` names it in
  // errors.
  bool identifier(std::string& out, std::string_view label = "identifier");
  // `word` not followed by an identifier character.
  bool reserved(std::string_view word);
  // `op` not followed by an operator character.
  bool reservedOp(std::string_view op);
  // `text` exactly; on a mismatch the characters matched before it stay
  // consumed.
  bool symbol(std::string_view text);
  // A double-quoted literal with its escapes resolved.
  bool stringLiteral(std::string& out);
  // A natural number in any base, modulo 2^32 as a signed 32-bit value.
  bool naturalNumber(std::int32_t& out);
  // The longest run (at least one) of ASCII letters, digits and '_'.
  bool wordRun(std::string& out);
  // The end of the text.
  bool endOfInput();

  // ---- Errors ----

  // Records that `label` was expected at the current position. The texts of
  // errors are kept as views until error() writes them: `label` and `msg`
  // must outlive the lexer (every caller passes a literal).
  void expected(std::string_view label);
  // Records a message at the current position.
  void message(std::string_view msg);
  // The error at the furthest position where something failed.
  ParseError error() const;

 private:
  void advance(std::size_t n);
  char peek(std::size_t ahead = 0) const { return pos_.off + ahead < text_.size() ? text_[pos_.off + ahead] : '\0'; }
  bool has(std::size_t ahead) const { return pos_.off + ahead < text_.size(); }
  // Matches `text` at the current position; the number of equal characters.
  std::size_t matchLength(std::string_view text) const;
  bool escape(std::string& out);
  // `word` exactly, when the next character does not continue it.
  bool keyword(std::string_view word, bool (*continues)(char));

  // Moves over `n` characters that hold no newline or TAB.
  void advanceInLine(std::size_t n) {
    pos_.off += n;
    pos_.column += static_cast<std::int64_t>(n);
  }

  enum class Kind : unsigned char { Unexpected, Expect, Message };
  // How an entry's text is written: as it is, in double quotes, as
  // "end of" and the quoted text, or as the character literal of `c`.
  enum class Form : unsigned char { Plain, Quoted, EndOfQuoted, Char };
  struct Entry {
    Kind kind;
    Form form;
    char c;
    std::string_view text;
  };
  void record(const LexPos& at, Kind kind, Form form, std::string_view text, char c = '\0');
  std::vector<std::string> texts(Kind kind) const;

  std::string_view text_;
  std::string_view file_;  // kept for the whole run
  LexPos pos_;

  // The furthest failure: what was recorded there, in order. A parse records
  // far more failures than it reports, so nothing is written out before
  // error() asks.
  bool failed_ = false;
  LexPos errPos_;
  std::vector<Entry> errors_;
};

}  // namespace kelvarn
