// The text form of the definitions as a context-free grammar, and the
// LR(1) automaton that decides it.
//
// Each tagged type is a nonterminal with one production per alternative:
// its literal, then each field's symbol followed by the field's postfix;
// and one more, the word NULL, for an absent value. A list `* E` is "["
// followed by a run of E and "]". Integers (INT) and strings (STRING) are
// terminals, and so is every literal, by its text as the reader matches it.
// Every type is a start symbol of the one automaton.
//
// The automaton is built as LR(1) states, a kernel of items each with its
// lookahead set; states with one kernel are merged as LALR(1) merges them,
// except where the merged state would have a conflict (a state with a
// conflict of its own joins one that has one too, so conflicts do not
// multiply states): a conflict is never the work of a merge. A state where a terminal
// may be shifted and reduced, or reduced by two productions, is a
// conflict: a text that more than one value may print as, or that one
// token of lookahead does not tell apart. Absent values that one token
// does not tell apart (NULL words run together) are left to the checks of
// NULL words.
//
// The scanner takes, in each state, only the terminals that the state acts
// on, and among them the longest that matches. That reads another value
// where two such terminals act differently and the shorter one may be
// printed with more text directly after it that the longer one would take:
// a literal that begins another one and stands as a field's postfix (which
// `show` writes without a blank after it), or an integer beside a literal
// that begins like a number.
//
// Definitions whose automaton grows past a fixed number of kernel items
// per symbol of the grammar are not checked this way (see kWorkPerSymbol);
// each of their types is told of as one the check cannot vouch for.
//
// The same construction, on the grammar with the forms that only
// hand-written texts have, gives the readers' automaton (ReaderTables.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/TypeModel.hpp"

namespace kelvarn::textform {

// A type whose text the automaton does not decide, and why, in words.
struct TextAmbiguity {
  const TypeDefSpec* definition;
  std::string reason;
};

// The types (first definitions only, in the order of `defs`) from whose
// start the automaton reaches a conflict or a scanner overlap, each once.
// A conflict in which a type that `told` accepts has a part (its values are
// being read or end there) is left out: that type's text is told of
// already, and the types around it would only repeat it.
std::vector<TextAmbiguity> findTextAmbiguities(const std::vector<TypeDefSpec>& defs,
                                               const std::function<bool(const TypeDefSpec*)>& told);

// The steps that deciding, in that grammar, which nonterminals may be empty
// and which terminals each may begin with takes: one per production symbol
// looked at, nonterminal found empty and edge followed.
std::uint64_t textFirstWork(const std::vector<TypeDefSpec>& defs);

// The steps that building the automaton's states takes (kernel items of the
// states and productions their closures look at), up to the budget past
// which the check gives up.
std::uint64_t textStateWork(const std::vector<TypeDefSpec>& defs);

}  // namespace kelvarn::textform
