// Naming statements: function, tag and field naming patterns, and their defaults.
#include "frontend/Naming.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// One piece of a pattern: a word of the statement's table (its index), or a
// literal text (word < 0).
struct Piece {
  // Index into the word table given to naming(); -1 marks a literal piece.
  int word = -1;
  std::string text;
};
using Pattern = std::vector<Piece>;

// The three forms that the case of a word selects.
enum Form : int { kLower = 0, kCapitalize = 1, kUpper = 2 };

// Any form other than kUpper or kCapitalize gives the lower-case text.
template <class T>
std::string form(int f, const T& value) {
  switch (f) {
    case kUpper:
      return getUpperCase(value);
    case kCapitalize:
      return getCapitalize(value);
    default:
      return getLowerCase(value);
  }
}

// Reads pattern pieces as long as one can start. Fails only when a piece has
// begun and cannot be completed.
bool naming(Lexer& lx, std::span<const std::string_view> words, Pattern& out) {
  // Each pass tries a "{word}" piece, then a literal run. The pattern ends successfully at the
  // first character where neither can start, so an empty pattern is accepted.
  for (;;) {
    const LexPos start = lx.mark();
    if (lx.symbol("{")) {
      int found = -1;
      // reserved() refuses a word followed by an identifier character, so in "{Tagtype}" the word
      // "Tag" fails without consuming and "Tagtype" is found later in the table.
      for (std::size_t i = 0; i < words.size() && found < 0; ++i)
        if (lx.reserved(words[i])) found = static_cast<int>(i);
      // After "{" the piece is committed, so an unknown word or a missing "}" fails the pattern.
      if (found < 0 || !lx.symbol("}")) return false;
      out.push_back(Piece{found, {}});
      continue;
    }
    // symbol("{") fails after consuming when the white space after the brace holds an unterminated
    // block comment.
    if (lx.consumedSince(start)) return false;
    std::string literal;
    // wordRun skips the white space after it, so spaces are not kept: "get {type}" gives the
    // literal "get" followed directly by the type word.
    if (lx.wordRun(literal)) {
      out.push_back(Piece{-1, std::move(literal)});
      continue;
    }
    // A run that was read but then met a bad comment fails; otherwise nothing started and the
    // pattern is complete.
    return !lx.consumedSince(start);
  }
}

// Applies a pattern: literal pieces as written, word pieces through `word`.
template <class WordText>
std::string applyPattern(const Pattern& pattern, WordText&& word) {
  std::string out;
  // Word pieces are computed anew for each occurrence.
  for (const auto& p : pattern) out += p.word < 0 ? p.text : word(p.word);
  return out;
}

// Tag naming words: type forms 0-2, tag forms 3-5, the nine combined words
// 6-14 (3 * tag form + type form), allliteral 15-17, _all_literal 18-20.
constexpr std::array<std::string_view, 21> kTagWords{
    "type",    "Type",       "TYPE",       "tag",        "Tag",          "TAG",          "tagtype",
    "tagType", "tagTYPE",    "Tagtype",    "TagType",    "TagTYPE",      "TAGtype",      "TAGType",
    "TAGTYPE", "allliteral", "AllLiteral", "ALLLITERAL", "_all_literal", "_All_Literal", "_ALL_LITERAL"};

std::string tagWordText(int w, const TypeRef& type, const std::string& tag, const std::vector<FieldSpec>& fields) {
  const std::string_view name = tag;
  if (w < 3) return form(w, type);
  if (w < 6) return form(w - 3, name);
  // Combined words use the tag in the first form, falling back to the type in the second form when
  // that is empty. For w = 10 ("TagType") both forms are 1, so an empty tag yields the capitalized
  // type.
  if (w < 15) {
    const std::string t = form((w - 6) / 3, name);
    return t.empty() ? form((w - 6) % 3, type) : t;
  }
  // The literal words join the chosen form of every field's attributes, with '_' before each from
  // word 18 on; no fields give an empty text.
  std::string out;
  for (const auto& f : fields) {
    if (w >= 18) out += "_";
    out += form((w - 15) % 3, f.attrs);
  }
  return out;
}

// This is the only field word; fieldNaming ignores which word matched.
constexpr std::array<std::string_view, 1> kFieldWords{"index"};

// Function naming words: method forms 0-2, type forms 3-5, additionalparts
// 6-8, _additional_parts 9-11.
constexpr std::array<std::string_view, 12> kFunctionWords{"method",
                                                          "Method",
                                                          "METHOD",
                                                          "type",
                                                          "Type",
                                                          "TYPE",
                                                          "additionalparts",
                                                          "AdditionalParts",
                                                          "ADDITIONALPARTS",
                                                          "_additional_parts",
                                                          "_Additional_Parts",
                                                          "_ADDITIONAL_PARTS"};

std::string functionWordText(int w, const FunctionNameParts& parts) {
  if (w < 3) return form(w, parts.method);
  if (w < 6) return form(w - 3, parts.type);
  // The part words repeat over the suffix list. Both groups start at a multiple of 3, so w % 3
  // picks the form: 6 and 9 are lower case, and 10 is capitalized.
  std::string out;
  for (const auto& s : parts.suffix) {
    if (w >= 9) out += "_";
    out += form(w % 3, std::string_view(s));
  }
  return out;
}

constexpr std::array<std::string_view, 2> kTLVWords{"type", "length"};

bool functionNaming(Lexer& lx, FunctionNamingFn& out) {
  Pattern p;
  if (!naming(lx, kFunctionWords, p)) return false;
  out = [p = std::move(p)](const FunctionNameParts& parts) {
    return applyPattern(p, [&](int w) { return functionWordText(w, parts); });
  };
  return true;
}

bool tlvFormat(Lexer& lx, TLVFormatFn& out) {
  Pattern p;
  if (!naming(lx, kTLVWords, p)) return false;
  out = [p = std::move(p)](std::int64_t type, std::int64_t length) {
    return applyPattern(p, [&](int w) {
      const std::int64_t v = w == 0 ? type : length;
      // Each value becomes two characters, high byte first: 258 gives the bytes 1 and 2.
      return std::string{static_cast<char>(v / 256), static_cast<char>(v % 256)};
    });
  };
  return true;
}

}  // namespace

bool tagNaming(Lexer& lx, TagNamingFn& out) {
  Pattern p;
  if (!naming(lx, kTagWords, p)) return false;
  out = [p = std::move(p)](const TypeRef& type, const std::string& tag, const std::vector<FieldSpec>& fields) {
    return applyPattern(p, [&](int w) { return tagWordText(w, type, tag, fields); });
  };
  return true;
}

bool fieldNaming(Lexer& lx, FieldNamingFn& out) {
  Pattern p;
  if (!naming(lx, kFieldWords, p)) return false;
  // Every word piece becomes the decimal index, and the string argument is ignored: "f{index}"
  // with index 3 gives "f3".
  out = [p = std::move(p)](std::int64_t index, const std::string&) {
    return applyPattern(p, [&](int) { return std::to_string(index); });
  };
  return true;
}

// A keyword that does not match consumes nothing, so the next one is tried. After a match, a
// missing "=" or a bad pattern fails with input consumed; if none of the four keywords matches,
// the result is false with nothing consumed.
bool specialStatement(Lexer& lx, Stmt& out) {
  if (lx.reserved("FunctionNaming")) {
    FunctionNamingFn f;
    if (!lx.reservedOp("=") || !functionNaming(lx, f)) return false;
    out = StmtFunctionNaming{std::move(f)};
    return true;
  }
  if (lx.reserved("FieldNaming")) {
    FieldNamingFn f;
    if (!lx.reservedOp("=") || !fieldNaming(lx, f)) return false;
    out = StmtFieldNaming{std::move(f)};
    return true;
  }
  if (lx.reserved("TagNaming")) {
    TagNamingFn f;
    if (!lx.reservedOp("=") || !tagNaming(lx, f)) return false;
    out = StmtTagNaming{std::move(f)};
    return true;
  }
  if (lx.reserved("TLVformat")) {
    TLVFormatFn f;
    if (!lx.reservedOp("=") || !tlvFormat(lx, f)) return false;
    out = StmtTLVformat{std::move(f)};
    return true;
  }
  return false;
}

std::string defaultTagNaming(const TypeRef& type, const std::string& tag, const std::vector<FieldSpec>& fields) {
  // A non-empty tag is used as it is; otherwise the name is the lower-case type followed by each
  // field's lower-case attributes.
  if (!tag.empty()) return tag;
  std::string out = getLowerCase(type);
  for (const auto& f : fields) out += getLowerCase(f.attrs);
  return out;
}

std::string defaultFieldNaming(std::int64_t index, const std::string&) {
  // Index 2 gives "m2".
  std::string out(1, 'm');
  out += std::to_string(index);
  return out;
}

std::string defaultFunctionNaming(const FunctionNameParts& parts) {
  // Every generated function is named here, so the name is written in place:
  // a user type's name and the method's as they are, a part made only of
  // identifier characters as it is (the lower-case forms of these).
  const auto* user = std::get_if<TypeName>(&parts.type);
  const std::string& method = methodName(parts.method);  // "TM" and the method
  // The reserved size is only a hint, since the string still grows if the name is longer.
  std::size_t size = (user ? user->name.size() : 8) + method.size();
  for (const auto& s : parts.suffix) size += s.size() + 1;
  std::string out;
  out.reserve(size);
  if (user)
    out += user->name;
  else
    out += getLowerCase(parts.type);
  out += '_';
  // The method part starts after its two-character prefix and is joined to the type by '_'.
  out.append(method, 2);
  for (const auto& s : parts.suffix) {
    out += '_';
    // A suffix of only ASCII letters, digits and '_' is copied; any other gets its lower-case
    // form. Type "Point" with suffix {"x"} gives "Point_", then the method, then "_x".
    if (std::all_of(s.begin(), s.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        }))
      out += s;
    else
      out += getLowerCase(std::string_view(s));
  }
  return out;
}

FunctionNamingFn libraryFunctionNaming(FunctionNamingFn pattern) {
  return [pattern = std::move(pattern)](const FunctionNameParts& parts) {
    // String primitive types keep the default naming whatever the pattern.
    return std::holds_alternative<TypePrimString>(parts.type) ? defaultFunctionNaming(parts) : pattern(parts);
  };
}

std::pair<EmitterEnv, std::vector<NamingRule>> extractNamings(bool weakFunctions, const std::vector<Stmt>& stmts) {
  EmitterEnv env;
  // Weak functions choose a different declaration function and also set env.weak.
  if (weakFunctions)
    env.declare = declareWeakFunction;
  else
    env.declare = declareFunction;
  env.name = defaultFunctionNaming;
  env.weak = weakFunctions;

  std::vector<NamingRule> rules;
  for (const auto& s : stmts) {
    // A later FunctionNaming statement replaces an earlier one.
    if (const auto* fn = std::get_if<StmtFunctionNaming>(&s))
      env.name = libraryFunctionNaming(fn->naming);
    else if (const auto* tn = std::get_if<StmtTagNaming>(&s))
      rules.push_back(TagNaming{tn->fn});
    else if (const auto* fl = std::get_if<StmtFieldNaming>(&s))
      rules.push_back(FieldNaming{fl->fn});
  }
  std::reverse(rules.begin(), rules.end());  // the last statement first
  // The defaults end the list, after every user rule.
  rules.push_back(TagNaming{defaultTagNaming});
  rules.push_back(FieldNaming{defaultFieldNaming});
  return {std::move(env), std::move(rules)};
}

}  // namespace kelvarn
