// What the text form of a type looks like to its reader: the literals as
// they are matched, the characters a value may begin with, the alternatives
// that may begin at each character, and the left-recursive alternatives.
#pragma once

#include <array>
#include <bitset>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "core/TypeModel.hpp"

namespace kelvarn::textform {

// The spelling of an absent (NULL) tagged value.
inline constexpr std::string_view kAbsent = "NULL";

using CharSet = std::bitset<256>;

// The characters a text may begin with (after white space), and whether it
// may be empty.
struct First {
  CharSet chars;
  bool nullable = false;
  friend bool operator==(const First&, const First&) = default;
};

// A literal or postfix as the reader matches it: without its leading white
// space, which the reader skips before it.
std::string_view readLiteral(std::string_view literal);
// A literal that ends in a letter or digit is never taken from the front of
// a longer word.
bool endsInWord(std::string_view literal);
// Whether two (read) literals may both be matched at one place.
bool literalsOverlap(std::string_view a, std::string_view b);

// Whether the text NULL at the place of a value of `t` can only be its
// absent value: `t` is tagged and every alternative has a literal (none may
// begin with NULL, and one that ends in a letter is not taken from the
// front of the word).
bool absentOnly(const TypeRef& t);

// An alternative without literal whose first field is its own type: its
// values begin with a value of the type.
bool isSelfFirst(const TypeRef& t, const Alternative& a);
// A self-first alternative after whose first field more is read (a postfix
// or further fields): read by extending a complete value of the type.
bool isLeftRecursive(const TypeRef& t, const Alternative& a);

// The FIRST sets of the types that a text may begin with, computed on
// demand as the least fixpoint over the types that can stand first.
class FirstSets {
 public:
  First ofType(const TypeRef& t);
  // A run of fields, each followed by its postfix.
  First ofFields(std::span<const FieldSpec> fields);

 private:
  void solve(const TypeDefBody* root);
  First compute(const TypeRef& t);
  First computeFields(std::span<const FieldSpec> fields);
  std::map<const TypeDefBody*, First> solved_;
  std::map<const TypeDefBody*, First>* current_ = nullptr;
};

// The dispatch of a tagged reader: for every character, the alternatives
// (by index; the index after the last one stands for a parenthesised value
// where a literal begins with '(') that may begin there, in declaration
// order, and for which alternatives the characters after their literal are
// checked because another alternative may match at the same place.
struct Dispatch {
  std::vector<std::vector<unsigned>> lists;
  std::array<unsigned, 256> listOf{};
  std::vector<bool> checksFollow;
  // Some literal begins with '(': a parenthesis is one more alternative.
  bool parenLiteral = false;
};
Dispatch dispatchOf(const TypeRef& t, const std::vector<Alternative>& alternatives, FirstSets& first);

}  // namespace kelvarn::textform
