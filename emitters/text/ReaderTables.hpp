// The automaton that the generated text readers run, as the compiler hands
// it to their emitters.
//
// Its grammar is the text form of TextGrammar.hpp, integer and string
// tokens standing for their fields directly (the build function converts
// each by its field's type), plus what a hand-written text may add: a list
// without its brackets. Parentheses around a value are not in the grammar:
// the runtime's driver takes them (a state tells whether the symbol it is
// reached by is a value they may stand around). Each state acts once per
// terminal: an action that the printed texts need wins over one that only
// the hand-written forms need, and among two the printed texts need (a type
// warned of), shifting wins, then the earlier production. The reader's
// runtime is emitters/runtime/TextRead.[ch].
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/TypeModel.hpp"

namespace kelvarn::textform {

// Terminals: these, then the literals from kFirstLiteral on.
inline constexpr int kTermEnd = 0;
inline constexpr int kTermInt = 1;
inline constexpr int kTermString = 2;
inline constexpr int kFirstLiteral = 3;

enum class ReduceKind {
  Build,   // an alternative of `type` (its index in `alt`), or a new list of `type` (0)
  Absent,  // the word NULL
  Pass,    // the value of symbol `alt` of the production
  Accept,  // the start production of a type
  Append,  // an element appended to the list of `type`
};

struct ReaderProduction {
  int lhs = 0;
  unsigned length = 0;
  ReduceKind kind = ReduceKind::Pass;
  const TypeDefSpec* type = nullptr;
  unsigned alt = 0;
  bool tokens = false;  // every symbol is a terminal (or there is none)
};

// An action on a terminal: shift to the state `action` (>= 0) or reduce by
// the production -1 - action; `hand` where only a hand-written text needs it.
struct ReaderAction {
  int terminal = 0;
  int action = 0;
  bool hand = false;
  auto operator<=>(const ReaderAction&) const = default;
};

struct ReaderState {
  std::vector<ReaderAction> actions;       // by terminal
  std::vector<std::pair<int, int>> gotos;  // nonterminal -> state, by nonterminal
  int reduce = 0;                          // < 0: the one reduction of the state, taken without a token
  int otherwise = 0;                       // < 0: the reduction on a token the state has no action for
  bool value = false;                      // reached by a value that is not a list (see TextGrammar's holdsValue)
  // >= 0: the state acts as that one, the start state of another type of
  // its group (TextGrammar's groupStarts), and holds nothing else.
  int sameAs = -1;
};

// The state each type's reading starts in, by first definition.
using StartStates = std::unordered_map<const TypeDefBody*, int>;

struct ReaderTables {
  std::vector<std::string> literals;  // terminal kFirstLiteral + i, as the scanner matches it
  // A literal that ends in a letter or digit and that `show` always
  // writes a blank after (no postfix): never taken from the front of a word.
  std::vector<bool> words;
  std::vector<ReaderProduction> productions;
  std::vector<ReaderState> states;
  StartStates startState;  // by first definition
  int nonterminals = 0;
};

// The automaton of the readers of `defs`; null where building it takes
// more than the text check's budget (the backtracking reader reads them).
std::shared_ptr<const ReaderTables> buildReaderTables(const std::vector<TypeDefSpec>& defs);

// The start states of buildReaderTables's automaton without the rest of
// its tables, which take longer to make; null past the budget.
std::shared_ptr<const StartStates> readerStartStates(const std::vector<TypeDefSpec>& defs);

// Decides the automaton once for the run and notes each type's start state
// in the definitions (TypeDefBody::textReader) for the readers' emitters and
// the check of generated names. Returns whether there is an automaton.
bool answerReaderTables(const std::vector<TypeDefSpec>& defs);

// Notes the automaton's tables in the first definition, whose readers'
// emitter writes them, once answerReaderTables has found an automaton; a
// second call does nothing. Until then no emitter writes them. The tables
// are made from the states that the check of the text form has looked at
// already: not beside another question to the automaton.
void noteReaderTables(const std::vector<TypeDefSpec>& defs);

}  // namespace kelvarn::textform
