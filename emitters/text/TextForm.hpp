// What the text form of a type looks like to its reader: the literals as
// they are matched, the characters a value may begin with, the alternatives
// that may begin at each character, and the left-recursive alternatives.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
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

// How the literals of a list (by index; empty ones stand for none) relate
// to one another: whether each overlaps another one (literalsOverlap), and
// the last index of another one that it begins or that begins it (kNone
// for none). Decided from the literals sorted, each compared with the
// literals that begin it only, in time linear in their characters.
struct LiteralRelations {
  static constexpr unsigned kNone = ~0u;
  std::vector<bool> overlaps;
  std::vector<unsigned> lastRelated;
  std::uint64_t work = 0;  // one per literal and per prefix compared
};
LiteralRelations relateLiterals(std::span<const std::string_view> literals);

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

// Tarjan's strongly connected components of the graph whose nodes are
// 0 .. edges.size() - 1, with the pending calls on the heap: calls `finish`
// with the members of each component after every component it reaches.
// Returns the work done: one per node and edge.
std::uint64_t forEachComponent(const std::vector<std::vector<std::uint32_t>>& edges,
                               const std::function<void(std::span<const std::uint32_t>)>& finish);

// The FIRST sets of the types that a text may begin with: the ones decided
// for the run (answerFirstSets), or else decided on demand for the types
// that can stand first in the text of the one asked, each once, in time
// linear in their alternatives and fields.
class FirstSets {
 public:
  First ofType(const TypeRef& t);
  // A run of fields, each followed by its postfix.
  First ofFields(std::span<const FieldSpec> fields);
  // The work done so far: one per type, field and edge looked at.
  std::uint64_t work() const { return work_; }

 private:
  const First* known(const TypeDefBody* b) const;
  void solve(const TypeDefBody* root);
  First compute(const TypeRef& t) const;
  First computeFields(std::span<const FieldSpec> fields) const;
  std::unordered_map<const TypeDefBody*, First> solved_;
  std::uint64_t work_ = 0;
};

// Decides the FIRST set of every definition of `defs` once, for all the
// emissions of the run (TypeDefBody::textStart). Returns the work done.
std::uint64_t answerFirstSets(std::span<const TypeDefSpec> defs);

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
