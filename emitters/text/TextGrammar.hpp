// The text form of the definitions as a context-free grammar, and the
// LR(1) automaton that decides it.
//
// Each tagged type is a nonterminal with one production per alternative:
// its literal, then each field's symbol followed by the field's postfix. A
// list `* E` is "[" followed by a run of E and "]". Integers (INT) and
// strings (STRING) are terminals, and so is every literal, by its text as
// the reader matches it. Every type is a start symbol of the one automaton.
//
// The word NULL is one terminal that stands for an absent value of
// whatever tagged type a state expects: the automaton moves on it over
// every such type expected there at once, as over a whole value, so that an
// absent value and a value beginning with absent values are told apart by
// the tokens after them, as any two texts are. Two absent values that the
// next token does not tell apart are a conflict like any other.
//
// A state is a kernel of items, each with its lookahead set. States of one
// kernel are one state where that decides the same: a state is found by
// its kernel and, of each item's lookahead, only the terminals that take
// part in a conflict somewhere; the other terminals of every place that
// reaches it are united in it and carried on to the states after it as it
// grows. The states are built first with no terminal counted, then again
// with the terminals of the conflicts found counted, until no conflict has
// a terminal not counted: a state with a conflict has the lookaheads of
// LR(1) where they decide it, and one without acts as each of its LR(1)
// states does where that one acts, so the conflicts, warnings and values
// read are those of LR(1). Lookahead sets are interned (equal sets share
// one id, unions of two ids are made once), so states are found by kernel
// and lookahead ids in one hash lookup.
//
// The readers' grammar adds what only a hand-written text has (a list
// without its brackets). Items inside such a form, at any depth, are kept
// apart from the printed texts' and carry no lookahead: their reductions
// are the state's default, taken on a token that no other action takes, so
// their contexts, which may reach every type of the definitions, are never
// unioned. A state where a terminal may be shifted and reduced, or reduced
// by two productions, for printed texts is a conflict: a text that more
// than one value may print as, or that one token of lookahead does not
// tell apart.
//
// The scanner takes, in each state, only the terminals that the state acts
// on, and among them the longest that matches. That reads another value
// where two such terminals act differently and the shorter one may be
// printed with more text directly after it that the longer one would take:
// a literal that begins another one and stands as a field's postfix (which
// `show` writes without a blank after it), or an integer beside a literal
// that begins like a number.
//
// Types that begin with one another in a long chain share one start state
// (see groupStarts), so that the start states do not grow with the square
// of the chain. The states are built a part at a time, each type's (or
// group's) after those of the types it holds; a part that grows past a
// fixed number of steps per symbol of the grammar (see kWorkPerSymbol: a
// web of types that all begin with one another) is given up: its types, and
// those that hold them, are told of as ones the check cannot vouch for, and
// read by the backtracking reader. No other type depends on that.
//
// The automaton is built once per run, on the first question, and serves
// the check and the readers (ReaderTables.hpp).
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
  // Whether the automaton decided the type (false: its part is past the budget).
  bool decided = true;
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
// states and productions their closures look at), parts given up included.
std::uint64_t textStateWork(const std::vector<TypeDefSpec>& defs);

}  // namespace kelvarn::textform
