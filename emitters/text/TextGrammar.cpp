// The text form as a grammar and its LR(1) automaton.
#include "emitters/text/TextGrammar.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/TypeQueries.hpp"
#include "emitters/text/ReaderTables.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textform {

namespace {

// Symbols: a terminal is its index (>= 0), a nonterminal k is -1 - k. The
// terminals are numbered as the readers' tables number them.
constexpr int kEnd = kTermEnd;
constexpr int kInt = kTermInt;
constexpr int kString = kTermString;
// The action on a terminal: a production's index to reduce, or shift.
int shiftAction(int t) { return -1 - t; }
bool isShift(int action) { return action < 0; }

bool isTerminal(int s) { return s >= 0; }
int nonterminal(int k) { return -1 - k; }
int nonterminalIndex(int s) { return -1 - s; }

struct Production {
  int lhs;  // nonterminal index
  std::vector<int> rhs;
  std::string name;  // as the warnings name it
  bool start = false;
  // For the readers: what a reduction makes, and whether only a
  // hand-written text needs the production.
  ReduceKind kind = ReduceKind::Build;
  const TypeDefSpec* type = nullptr;
  unsigned alt = 0;
  bool hand = false;
};

Production production(int lhs, std::vector<int> rhs, std::string name, ReduceKind kind, const TypeDefSpec* type,
                      unsigned alt, bool hand) {
  Production p{lhs, std::move(rhs), std::move(name), false};
  p.kind = kind;
  p.type = type;
  p.alt = alt;
  p.hand = hand;
  return p;
}

using TerminalSet = std::vector<int>;  // sorted
using SetId = std::uint32_t;           // an interned TerminalSet
constexpr SetId kNoSet = 0;            // the empty set's id

// Whether `large` holds every terminal of `small`. A set much smaller than
// the other is looked up by binary search from where the last one was
// found, so that the test costs little against a large set.
bool includes(const TerminalSet& large, const TerminalSet& small) {
  if (small.size() > large.size()) return false;
  if (small.size() * 16 >= large.size()) return std::includes(large.begin(), large.end(), small.begin(), small.end());
  auto at = large.begin();
  for (const int t : small) {
    at = std::lower_bound(at, large.end(), t);
    if (at == large.end() || *at != t) return false;
    ++at;
  }
  return true;
}

// Unites into a buffer kept from call to call, which then trades places
// with `into`, so that a union allocates only while the sets still grow.
void unite(TerminalSet& into, const TerminalSet& from) {
  if (from.empty()) return;
  if (into.empty()) {
    into.assign(from.begin(), from.end());
    return;
  }
  if (includes(into, from)) return;
  thread_local TerminalSet out;
  out.clear();
  std::set_union(into.begin(), into.end(), from.begin(), from.end(), std::back_inserter(out));
  into.swap(out);
}

struct KernelHash {
  template <class T>
  std::size_t operator()(const std::vector<T>& kernel) const {
    std::size_t h = kernel.size();
    for (const T i : kernel) h = (h ^ static_cast<std::size_t>(i)) * 0x100000001b3ULL;
    return h;
  }
};

// The budget of the work of building the states that reading one type (or
// one group of types sharing a start state) reaches, per symbol of the
// grammar: of a web of types that all begin with one another, every state
// that expects one of them closes over them all (see buildByComponents).
constexpr std::size_t kWorkPerSymbol = 64;
constexpr std::uint64_t kPartsOverBudget = 16;

// A type whose start state's closure would reach more nonterminals than this
// shares its start state with the types connected to it (groupStarts).
constexpr std::size_t kSharedStartReach = 64;

class Grammar {
 public:
  // `reader`: the readers' grammar (ReaderTables.hpp), with a list without
  // its brackets, a production that is `hand`: only a hand-written text
  // needs it.
  explicit Grammar(const std::vector<TypeDefSpec>& defs, bool reader = false) : reader_(reader) {
    terminalNames_ = {"the end of the text", "an integer", "a string"};
    joins_.assign(terminalNames_.size(), false);
    absent_ = literal(kAbsent, false);
    for (const TypeDefSpec& d : defs)
      if (firstDefinition(d.type) == &d.body) {
        ntOf_[&d.body] = addNonterminal(&d);
        if (std::holds_alternative<TypeDefContainer>(d.body.base())) {
          runOf_[&d.body] = addNonterminal(&d);
          if (reader_) bareOf_[&d.body] = addNonterminal(&d);
        }
      }
    for (const TypeDefSpec& d : defs)
      if (firstDefinition(d.type) == &d.body) addProductions(d);
    for (const TypeDefSpec& d : defs)
      if (firstDefinition(d.type) == &d.body) {
        const int start = addNonterminal(&d);
        starts_.push_back({&d, start});
        productions_.push_back({start, {nonterminal(ntOf_[&d.body])}, "", true});
        productions_.back().kind = ReduceKind::Accept;
      }
    byLhs_.resize(owners_.size());
    for (std::size_t p = 0; p < productions_.size(); ++p)
      byLhs_[static_cast<std::size_t>(productions_[p].lhs)].push_back(static_cast<int>(p));
    absentable_.resize(owners_.size());
    for (std::size_t a = 0; a < owners_.size(); ++a)
      absentable_[a] = owners_[a] != nullptr && std::holds_alternative<TypeDefNormal>(owners_[a]->body.base());
  }

  // The ambiguities, leaving out what `told` tells of already.
  std::vector<TextAmbiguity> ambiguities(const std::function<bool(const TypeDefSpec*)>& told) {
    asked_ = &told;
    build();
    std::vector<TextAmbiguity> out = findConflicts();
    asked_ = nullptr;
    return out;
  }

  // Decides FIRST and nullable alone, and returns the steps it took.
  std::uint64_t firstWork() {
    computeFirst();
    return firstWork_;
  }

  // The number of each type's start state in the readers' tables.
  std::shared_ptr<const StartStates> startStates() {
    build();
    auto out = std::make_shared<StartStates>();
    std::vector<int> number(states_.size(), -1), order;
    numberStates(number, order, false, *out);
    return out;
  }

  // The readers' automaton.
  std::shared_ptr<const ReaderTables> readerTables() {
    build();
    auto out = std::make_shared<ReaderTables>();
    std::vector<int> number(states_.size(), -1), order;
    numberStates(number, order, true, out->startState);
    out->states.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto s = static_cast<std::size_t>(order[i]);
      if (number[s] != static_cast<int>(i)) {
        out->states.emplace_back().sameAs = number[s];
        continue;
      }
      out->states.push_back(readerState(states_[s], number));
      out->states.back().value = holdsValue(states_[s]);
    }
    std::vector<unsigned> acceptedAt(productions_.size(), 0);  // by start production: its type's start
    for (std::size_t i = 0; i < starts_.size(); ++i)
      if (startStates_[i] >= 0)
        acceptedAt[static_cast<std::size_t>(startProduction_[i])] =
            static_cast<unsigned>(out->startState.at(&starts_[i].first->body));
    for (std::size_t q = 0; q < productions_.size(); ++q) {
      const Production& p = productions_[q];
      ReaderProduction r;
      r.lhs = p.lhs;
      r.length = static_cast<unsigned>(p.rhs.size());
      r.kind = p.kind;
      r.type = p.type;
      r.alt = p.start ? acceptedAt[q] : p.alt;
      r.tokens = std::all_of(p.rhs.begin(), p.rhs.end(), isTerminal);
      out->productions.push_back(r);
    }
    out->literals.resize(terminalNames_.size() - static_cast<std::size_t>(kFirstLiteral));
    out->words.resize(out->literals.size());
    for (const auto& [text, id] : literals_) {
      const auto i = static_cast<std::size_t>(id - kFirstLiteral);
      out->literals[i] = text;
      out->words[i] = endsInWord(text) && !joins_[static_cast<std::size_t>(id)];
    }
    out->nonterminals = static_cast<int>(owners_.size());
    return out;
  }

  // Builds the states, and returns the steps taken.
  std::uint64_t stateWork() {
    build();
    return steps_;
  }

 private:
  // Numbers the states that reading reaches in the order reached, the start
  // states first, in the order of the types (`number` by state, `order` by
  // number), and notes each type's start in `starts`; with `all` false, the
  // start states only. A type that shares its start state with types before
  // it has a number of its own for it, at which `order` holds the state
  // while `number` holds the first.
  void numberStates(std::vector<int>& number, std::vector<int>& order, bool all, StartStates& starts) const {
    auto reach = [&](int s) {
      if (number[static_cast<std::size_t>(s)] < 0) {
        number[static_cast<std::size_t>(s)] = static_cast<int>(order.size());
        order.push_back(s);
      }
      return number[static_cast<std::size_t>(s)];
    };
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      const int s = startStates_[i];
      if (s < 0) {
        starts[&starts_[i].first->body] = -1;
        continue;
      }
      if (number[static_cast<std::size_t>(s)] >= 0 && groupOf_[i] >= 0) order.push_back(s);
      starts[&starts_[i].first->body] =
          number[static_cast<std::size_t>(s)] >= 0 && groupOf_[i] >= 0 ? static_cast<int>(order.size()) - 1 : reach(s);
    }
    if (!all) return;
    for (std::size_t i = 0; i < order.size(); ++i)
      if (number[static_cast<std::size_t>(order[i])] == static_cast<int>(i))
        for (const auto& [symbol, target] : movesOf(states_[static_cast<std::size_t>(order[i])])) reach(target);
  }

  int addNonterminal(const TypeDefSpec* d) {
    owners_.push_back(d);
    return static_cast<int>(owners_.size()) - 1;
  }

  int literal(std::string_view text, bool joinsAfter) {
    const auto [it, added] = literals_.emplace(std::string(text), static_cast<int>(terminalNames_.size()));
    if (added) {
      terminalNames_.push_back(showString(std::string(text)));
      joins_.push_back(false);
    }
    if (joinsAfter) joins_[static_cast<std::size_t>(it->second)] = true;
    return it->second;
  }

  // The symbol of a value of `t`: what its show prints.
  int symbolOf(const TypeRef& t) {
    if (std::holds_alternative<TypePrimInt>(t)) return kInt;
    if (std::holds_alternative<TypePrimString>(t)) return kString;
    const TypeDefBody* b = firstDefinition(t);
    if (b == nullptr) return literal(kAbsent, false);
    return nonterminal(ntOf_.at(b));
  }

  // The productions of `d`.
  void addProductions(const TypeDefSpec& d) {
    const int lhs = ntOf_[&d.body];
    if (const auto* c = std::get_if<TypeDefContainer>(&d.body.base())) {
      // "[" run "]", the run left-recursive so that the stack holds one
      // entry for all the elements read so far. "[" is followed directly by
      // the first element, "]" directly by what follows the list.
      const int run = runOf_[&d.body];
      const int open = literal("[", true);
      const int close = literal("]", true);
      const std::string elements = "the elements of " + getTypeName(d);
      const int element = symbolOf(getType(c->element));
      productions_.push_back(
          production(lhs, {open, nonterminal(run), close}, getTagName(c->tag), ReduceKind::Pass, nullptr, 1, false));
      productions_.push_back(production(run, {}, elements, ReduceKind::Build, &d, 0, false));
      productions_.push_back(production(run, {nonterminal(run), element}, elements, ReduceKind::Append, &d, 1, false));
      // A hand-written list may leave out its brackets: a run of its own,
      // whose every production only a hand-written text needs.
      if (reader_) {
        const int bare = bareOf_[&d.body];
        productions_.push_back(production(lhs, {nonterminal(bare)}, elements, ReduceKind::Pass, nullptr, 0, true));
        productions_.push_back(production(bare, {}, elements, ReduceKind::Build, &d, 0, true));
        productions_.push_back(
            production(bare, {nonterminal(bare), element}, elements, ReduceKind::Append, &d, 1, true));
      }
      return;
    }
    unsigned alt = 0;
    for (const auto& [tag, fields] : std::get<TypeDefNormal>(d.body.base()).alternatives) {
      Production p = production(lhs, {}, getTagName(tag), ReduceKind::Build, &d, alt++, false);
      if (const std::string_view lit = readLiteral(getTagLiteral(tag)); !lit.empty())
        p.rhs.push_back(literal(lit, false));
      for (const FieldSpec& f : fields) {
        p.rhs.push_back(symbolOf(getType(f)));
        const std::string_view postfix = readLiteral(getFieldPostfix(f));
        if (!postfix.empty()) p.rhs.push_back(literal(postfix, true));
      }
      // An alternative that is only a value of its own type reads as that
      // value, which prints alike: the readers never make it.
      if (reader_ && p.rhs == std::vector<int>{nonterminal(lhs)}) continue;
      productions_.push_back(std::move(p));
    }
  }

  // ---- States --------------------------------------------------------
  //
  // A state is a kernel of items, each with its lookahead set. States of
  // one kernel are one state wherever that decides the same: a state is
  // found by its kernel and, of each item's lookahead, only the terminals
  // that decide something somewhere (relevant_, see build); the rest of
  // the lookaheads of all the places that reach it are united in it, and
  // carried on to the states after it as it grows.

  // An item after the dot moved over `symbol`, with its lookahead.
  struct Step {
    int symbol;
    std::uint32_t item;
    SetId lookahead;
  };

  // A complete item: its production, and its lookahead unless `hand`.
  struct Reduction {
    int production;
    SetId lookahead;
    bool hand;
  };

  struct Closure {
    std::vector<Reduction> reductions;
    std::vector<Step> next;  // in no order
    std::size_t steps = 0;   // the work that closing took
  };

  // A state: its key, the kernel's items (sorted) followed by the id of
  // each one's lookahead set restricted to the relevant terminals, in
  // keyBlocks_; the ids of the items' whole lookahead sets from
  // lookaheads_[lookaheadAt] on; its moves (symbol -> state, sorted by
  // symbol) in moves_; whether a warning tells of a conflict of it (in
  // conflicts_). Small and without allocations of its own: a large
  // grammar has hundreds of thousands of states.
  struct State {
    const std::uint32_t* key;
    std::uint32_t keySize;
    std::uint32_t lookaheadAt = 0;
    std::uint32_t firstMove = 0, moveCount = 0;
    bool conflict = false;
    bool closed = false;  // its moves are made
    bool queued = false;  // to be closed (again: its lookaheads grew)
    std::span<const std::uint32_t> kernel() const { return {key, keySize / 2}; }
  };
  using Move = std::pair<int, int>;

  std::span<const Move> movesOf(const State& st) const { return {moves_.data() + st.firstMove, st.moveCount}; }
  std::span<const SetId> lookaheadOf(const State& st) const {
    return {lookaheads_.data() + st.lookaheadAt, st.keySize / 2};
  }
  std::string_view conflictOf(int state) const {
    const auto it = conflicts_.find(state);
    return it == conflicts_.end() ? std::string_view() : std::string_view(it->second);
  }

  // ---- The states by key -------------------------------------------------
  //
  // Keys are copied into blocks that never move; the table is open
  // addressing, each slot a key's hash (high half) and 1 + its state.

  static constexpr std::size_t kKeyBlock = std::size_t{1} << 16;  // words

  const std::uint32_t* keepKey(std::span<const std::uint32_t> key) {
    if (key.size() > keyLeft_) {
      const std::size_t size = std::max(kKeyBlock, key.size());
      keyBlocks_.push_back(std::make_unique<std::uint32_t[]>(size));
      keyFree_ = keyBlocks_.back().get();
      keyLeft_ = size;
    }
    std::uint32_t* at = keyFree_;
    std::copy(key.begin(), key.end(), at);
    keyFree_ += key.size();
    keyLeft_ -= key.size();
    return at;
  }

  static std::uint64_t keyHash(std::span<const std::uint32_t> key) {
    std::uint64_t h = key.size();
    for (const std::uint32_t i : key) h = (h ^ i) * 0x100000001b3ULL;
    return (h ^ (h >> 29)) * 0x9E3779B97F4A7C15ULL;
  }

  // The slot of key_ in the table: the one that holds it, or the empty one
  // where it goes.
  std::uint64_t* slotOf(std::uint64_t hash) {
    const std::size_t mask = byKey_.size() - 1;
    const std::uint64_t high = hash & ~std::uint64_t{0xFFFFFFFF};
    for (std::size_t i = static_cast<std::size_t>(hash >> 32) & mask;; i = (i + 1) & mask) {
      std::uint64_t& slot = byKey_[i];
      if (slot == 0) return &slot;
      if ((slot & ~std::uint64_t{0xFFFFFFFF}) != high) continue;
      const State& st = states_[static_cast<std::size_t>((slot & 0xFFFFFFFF) - 1)];
      if (st.keySize == key_.size() && std::equal(key_.begin(), key_.end(), st.key)) return &slot;
    }
  }

  // Doubles the table (its size a power of two, at most half full).
  void growTable() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, byKey_.size() * 2), 0);
    old.swap(byKey_);
    const std::size_t mask = byKey_.size() - 1;
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t i = static_cast<std::size_t>(slot >> 32) & mask;
      while (byKey_[i] != 0) i = (i + 1) & mask;
      byKey_[i] = slot;
    }
  }

  // Whether `symbol` is a tagged type, whose values may be absent: the
  // word NULL stands for one, and the automaton moves over the type on it
  // as it moves over a whole value of the type (no reduction makes it), so
  // that an absent value and a value that begins with one are told apart
  // by the tokens after them, as any two values are.
  bool absentable(int symbol) const {
    if (isTerminal(symbol)) return false;
    return absentable_[static_cast<std::size_t>(nonterminalIndex(symbol))] != 0;
  }

  // An item is its production and dot, and whether it stands where only a
  // hand-written text goes (the low bit): inside a production that only
  // hand-written texts have, at any depth. Such items carry no lookahead:
  // their reductions are taken on whatever token the others leave, so
  // their contexts, which may reach the whole grammar, are never unioned.
  std::uint32_t item(int production, std::size_t dot, bool hand = false) const {
    return (itemBase_[static_cast<std::size_t>(production)] + static_cast<std::uint32_t>(dot)) * 2 + (hand ? 1 : 0);
  }
  static bool handItem(std::uint32_t i) { return (i & 1) != 0; }
  static constexpr std::uint32_t kNextDot = 2;  // an item's id to the id with the dot one further
  int productionIndex(std::uint32_t i) const { return items_[i / 2].production; }
  const Production& productionOf(std::uint32_t i) const {
    return productions_[static_cast<std::size_t>(productionIndex(i))];
  }
  std::size_t dotOf(std::uint32_t i) const { return i / 2 - itemBase_[static_cast<std::size_t>(productionIndex(i))]; }

  // ---- Lookahead sets ------------------------------------------------
  //
  // Every set of terminals the construction holds is interned: an id, the
  // same for equal sets, so that states compare and hash their lookaheads
  // by id and unions of the same two sets are made once.

  SetId intern(const TerminalSet& set) {
    const auto [it, added] = setIds_.try_emplace(set, static_cast<SetId>(sets_.size()));
    if (added) sets_.push_back(&it->first);
    return it->second;
  }
  const TerminalSet& setOf(SetId id) const { return *sets_[id]; }

  SetId unionOf(SetId a, SetId b) {
    if (a == b || b == kNoSet) return a;
    if (a == kNoSet) return b;
    if (a > b) std::swap(a, b);
    const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
    if (const auto it = unions_.find(key); it != unions_.end()) return it->second;
    TerminalSet u;
    std::set_union(setOf(a).begin(), setOf(a).end(), setOf(b).begin(), setOf(b).end(), std::back_inserter(u));
    const SetId id = intern(u);
    unions_.emplace(key, id);
    return id;
  }

  // What may follow the dot of an item (its raw index): FIRST of the rest of
  // its production, and whether that may be empty; decided once per item.
  std::pair<SetId, bool> firstAfter(std::uint32_t raw) {
    ItemAt& at = items_[raw];
    if (at.firstAfter != kUnknown) return {at.firstAfter, at.emptyAfter};
    std::pair<SetId, bool> out{kNoSet, true};
    if (at.symbol != kAtEnd) {
      if (isTerminal(at.symbol)) {
        out = {intern({at.symbol}), false};
      } else {
        const auto a = static_cast<std::size_t>(nonterminalIndex(at.symbol));
        out = {firstIds_[a], nullable_[a]};
        if (nullable_[a]) {
          const auto [rest, empty] = firstAfter(raw + 1);
          out = {unionOf(out.first, rest), empty};
        }
      }
    }
    items_[raw].firstAfter = out.first;
    items_[raw].emptyAfter = out.second;
    return out;
  }

  // What follows the symbol after the dot of `item`: FIRST of the rest, and
  // `after` where that may be empty.
  SetId followAfter(std::uint32_t item, SetId after) {
    const auto [first, empty] = firstAfter(item / 2 + 1);
    return empty ? unionOf(first, after) : first;
  }

  // The nonterminals that may derive the empty text, by a worklist: each
  // production counts its symbols not yet known to be empty, and its lhs
  // may be empty when none is left. Then FIRST by one pass over the
  // components of the graph of the nonterminals that may begin another's
  // text, each component after those it reaches, so the whole takes time
  // linear in the grammar. The forms only hand-written texts have count for
  // neither: only the printed texts' items have lookaheads.
  void computeFirst() {
    const std::size_t n = owners_.size();
    first_.assign(n, {});
    nullable_.assign(n, false);
    std::vector<std::size_t> missing(productions_.size());
    std::vector<std::vector<int>> usedIn(n);  // nonterminal -> productions, once per occurrence
    std::vector<int> emptied;
    for (std::size_t p = 0; p < productions_.size(); ++p) {
      const auto& rhs = productions_[p].rhs;
      if (productions_[p].hand || std::any_of(rhs.begin(), rhs.end(), isTerminal)) continue;  // never empty
      missing[p] = rhs.size();
      for (const int sym : rhs) usedIn[static_cast<std::size_t>(nonterminalIndex(sym))].push_back(static_cast<int>(p));
      if (rhs.empty()) emptied.push_back(productions_[p].lhs);
    }
    while (!emptied.empty()) {
      const auto a = static_cast<std::size_t>(emptied.back());
      emptied.pop_back();
      if (nullable_[a]) continue;
      nullable_[a] = true;
      ++firstWork_;
      for (const int p : usedIn[a]) {
        ++firstWork_;
        if (--missing[static_cast<std::size_t>(p)] == 0)
          emptied.push_back(productions_[static_cast<std::size_t>(p)].lhs);
      }
    }
    // The terminals each nonterminal begins with directly, and the
    // nonterminals that may begin it.
    std::vector<TerminalSet> direct(n);
    std::vector<std::vector<std::uint32_t>> begins(n);
    for (const Production& p : productions_) {
      const auto lhs = static_cast<std::size_t>(p.lhs);
      if (p.hand) continue;
      for (const int sym : p.rhs) {
        ++firstWork_;
        if (isTerminal(sym)) {
          direct[lhs].push_back(sym);
          break;
        }
        const auto a = static_cast<std::size_t>(nonterminalIndex(sym));
        begins[lhs].push_back(static_cast<std::uint32_t>(a));
        if (!nullable_[a]) break;
      }
    }
    for (std::size_t a = 0; a < n; ++a)
      if (absentable(nonterminal(static_cast<int>(a)))) direct[a].push_back(absent_);
    for (TerminalSet& d : direct) {
      std::sort(d.begin(), d.end());
      d.erase(std::unique(d.begin(), d.end()), d.end());
    }
    std::vector<bool> inComponent(n, false);
    firstWork_ += forEachComponent(begins, [&](std::span<const std::uint32_t> members) {
      for (const std::uint32_t m : members) inComponent[m] = true;
      TerminalSet f;
      for (const std::uint32_t m : members) {
        unite(f, direct[m]);
        for (const std::uint32_t b : begins[m])
          if (!inComponent[b]) unite(f, first_[b]);
      }
      for (const std::uint32_t m : members) {
        first_[m] = f;
        inComponent[m] = false;
      }
    });
  }

  // Closes a kernel into `c`. What follows each nonterminal here is kept
  // in buffers indexed by nonterminal and context (printed, or only
  // hand-written) that live as long as the grammar. The items of the
  // nonterminals come after the kernel's in increasing order of
  // nonterminal: which conflict a state tells of first depends on the
  // order of its reductions.
  void close(std::span<const std::uint32_t> kernel, std::span<const SetId> lookahead, Closure& c) {
    c.reductions.clear();
    c.next.clear();
    c.steps = 0;
    expect_.resize(owners_.size() * 2, kNoSet);
    expecting_.resize(owners_.size() * 2, false);
    std::vector<int>& work = work_;
    work.clear();
    // `slot`: 2 * nonterminal + 1 where only hand-written texts reach it.
    auto add = [&](int slot, SetId more) {
      const auto i = static_cast<std::size_t>(slot);
      if (!expecting_[i]) {
        expecting_[i] = true;
        expected_.push_back(slot);
        expect_[i] = more;
        work.push_back(slot);
        return;
      }
      const SetId was = expect_[i];
      expect_[i] = unionOf(was, more);
      if (expect_[i] != was) work.push_back(slot);
    };
    for (std::size_t k = 0; k < kernel.size(); ++k) {
      const bool hand = handItem(kernel[k]);
      const ItemAt& at = items_[kernel[k] / 2];
      if (at.symbol == kAtEnd) {
        c.reductions.push_back({at.production, lookahead[k], hand});
        continue;
      }
      const int symbol = at.symbol;
      c.next.push_back({symbol, kernel[k] + kNextDot, lookahead[k]});
      if (absentable(symbol)) c.next.push_back({absent_, kernel[k] + kNextDot, lookahead[k]});
      if (!isTerminal(symbol))
        add(nonterminalIndex(symbol) * 2 + (hand ? 1 : 0), hand ? kNoSet : followAfter(kernel[k], lookahead[k]));
    }
    while (!work.empty()) {
      const int slot = work.back();
      work.pop_back();
      const auto a = static_cast<std::size_t>(slot / 2);
      c.steps += 1 + byLhs_[a].size();
      const SetId la = expect_[static_cast<std::size_t>(slot)];
      for (const int q : byLhs_[a]) {
        const Production& prod = productions_[static_cast<std::size_t>(q)];
        if (prod.rhs.empty() || isTerminal(prod.rhs[0])) continue;
        const bool hand = (slot & 1) != 0 || prod.hand;
        add(nonterminalIndex(prod.rhs[0]) * 2 + (hand ? 1 : 0), hand ? kNoSet : followAfter(item(q, 0), la));
      }
    }
    steps_ += c.steps;
    std::sort(expected_.begin(), expected_.end());
    for (const int slot : expected_) {
      const SetId e = expect_[static_cast<std::size_t>(slot)];
      for (const int q : byLhs_[static_cast<std::size_t>(slot / 2)]) {
        const Production& prod = productions_[static_cast<std::size_t>(q)];
        const bool hand = (slot & 1) != 0 || prod.hand;
        // A production only hand-written texts have, reached from both
        // contexts, is closed once.
        if (hand && (slot & 1) == 0 && expecting_[static_cast<std::size_t>(slot + 1)]) continue;
        if (prod.rhs.empty()) {
          c.reductions.push_back({q, hand ? kNoSet : e, hand});
          continue;
        }
        c.next.push_back({prod.rhs[0], item(q, 1, hand), hand ? kNoSet : e});
        if (absentable(prod.rhs[0])) c.next.push_back({absent_, item(q, 1, hand), hand ? kNoSet : e});
      }
    }
    for (const int slot : expected_) expecting_[static_cast<std::size_t>(slot)] = false;
    expected_.clear();
  }

  Closure close(const State& st) {
    Closure c;
    close(st.kernel(), lookaheadOf(st), c);
    return c;
  }

  struct Conflicts {
    bool any = false;
    std::string told;   // the first that a warning tells of
    std::string cause;  // see conflictCauses_
    // The terminals whose lookaheads decide it: those acted on in two ways,
    // or, where the scanner may take one terminal for another, every
    // terminal the state reduces on.
    std::vector<int> terminals;
  };

  // The actions of a state by terminal, and its conflicts.
  // The actions are kept by terminal in a buffer that lives as long as the
  // grammar, and the terminals acted on listed in increasing order.
  Conflicts actionsOf(const Closure& c) const {
    action_.resize(terminalNames_.size(), kNoAction);
    acting_.clear();
    Conflicts out;
    auto take = [&](int t, int action) {
      int& at = action_[static_cast<std::size_t>(t)];
      if (at == kNoAction) {
        at = action;
        acting_.push_back(t);
      }
      return at;
    };
    // In the readers' grammar only the actions that printed texts need
    // count: those of hand-written texts give way to them, so they never
    // keep states apart.
    for (const Step& s : c.next)
      if (isTerminal(s.symbol) && !handItem(s.item)) take(s.symbol, shiftAction(s.symbol));
    for (const auto& [p, la, hand] : c.reductions) {
      if (hand) continue;
      for (const int t : setOf(la)) {
        const int was = take(t, p);
        // The whole text read as an absent value of any of the types that
        // share a start state: NULL, whichever type is read.
        if (was == p || (was >= 0 && productions_[static_cast<std::size_t>(was)].start &&
                         productions_[static_cast<std::size_t>(p)].start))
          continue;
        out.any = true;
        out.terminals.push_back(t);
        if (out.told.empty()) {
          out.told = conflictReason(t, p, was);
          out.cause = std::to_string(p) + " " + std::to_string(was);
        }
      }
    }
    std::sort(acting_.begin(), acting_.end());
    if (!out.any && (!c.next.empty() || c.reductions.size() > 1))
      if (auto o = overlap(c)) {
        out = {true, *o, *o, {}};
        for (const Reduction& r : c.reductions)
          if (!r.hand) out.terminals.insert(out.terminals.end(), setOf(r.lookahead).begin(), setOf(r.lookahead).end());
      }
    for (const int t : acting_) action_[static_cast<std::size_t>(t)] = kNoAction;
    return out;
  }

  // A closure to fill, one that served before where there is one, so that
  // its lists keep the room they took.
  std::unique_ptr<Closure> spareClosure() {
    if (spare_.empty()) return std::make_unique<Closure>();
    std::unique_ptr<Closure> c = std::move(spare_.back());
    spare_.pop_back();
    return c;
  }

  // The restriction of a lookahead set to the relevant terminals.
  SetId relevantOf(SetId id) {
    if (id == kNoSet) return id;
    const auto [it, added] = relevantIds_.try_emplace(id, kNoSet);
    if (!added) return it->second;
    TerminalSet kept;
    for (const int t : setOf(id))
      if (relevant_[static_cast<std::size_t>(t)]) kept.push_back(t);
    const SetId out = intern(kept);
    relevantIds_[id] = out;
    return out;
  }

  // The state of a kernel (in key_) whose items have the lookaheads `la`:
  // the one of that kernel and the same relevant lookaheads, grown by `la`,
  // or a new one, queued to be closed (its conflicts and its moves).
  int stateFor(std::span<const SetId> la) {
    const std::size_t size = key_.size();
    for (std::size_t k = 0; k < size; ++k) key_.push_back(relevantOf(la[k]));
    const std::uint64_t hash = keyHash(key_);
    if ((states_.size() + 1) * 2 > byKey_.size()) growTable();
    std::uint64_t* slot = slotOf(hash);
    if (*slot != 0) {
      const int s = static_cast<int>((*slot & 0xFFFFFFFF) - 1);
      grow(s, la);
      return s;
    }
    const int s = static_cast<int>(states_.size());
    states_.push_back(
        State{keepKey(key_), static_cast<std::uint32_t>(key_.size()), static_cast<std::uint32_t>(lookaheads_.size())});
    lookaheads_.insert(lookaheads_.end(), la.begin(), la.end());
    *slot = (hash & ~std::uint64_t{0xFFFFFFFF}) | static_cast<std::uint64_t>(s + 1);
    states_.back().queued = true;
    queue_.push_back(s);
    return s;
  }

  // Unites `la` into the lookaheads of state `s`; one that grows after it
  // was closed is closed again, to carry them on to the states after it.
  // What a part's states change of the states before them is noted, to be
  // taken back with the part.
  void grow(int s, std::span<const SetId> la) {
    State& st = states_[static_cast<std::size_t>(s)];
    bool grown = false;
    for (std::size_t k = 0; k < la.size(); ++k) {
      SetId& at = lookaheads_[st.lookaheadAt + k];
      const SetId now = unionOf(at, la[k]);
      if (now == at) continue;
      if (static_cast<std::size_t>(s) < partMark_) journal_.emplace_back(st.lookaheadAt + k, at);
      at = now;
      grown = true;
    }
    if (grown && st.closed && !st.queued) {
      st.queued = true;
      queue_.push_back(s);
    }
  }

  // Builds the automaton, once.
  void build() {
    if (built_) return;
    built_ = true;
    buildStates();
  }

  void buildStates() {
    for (const Production& p : productions_) {
      itemBase_.push_back(itemCount_);
      itemCount_ += static_cast<std::uint32_t>(p.rhs.size() + 1);
    }
    items_.resize(itemCount_);
    for (std::size_t p = 0; p < productions_.size(); ++p) {
      const auto& rhs = productions_[p].rhs;
      for (std::size_t k = 0; k <= rhs.size(); ++k)
        items_[item(static_cast<int>(p), k) / 2] = {static_cast<int>(p), k < rhs.size() ? rhs[k] : kAtEnd};
    }
    (void)intern({});
    computeFirst();
    firstIds_.reserve(first_.size());
    for (const TerminalSet& f : first_) firstIds_.push_back(intern(f));
    prepareScanner();
    relevant_.assign(terminalNames_.size(), false);
    // The states, first with every lookahead merged by kernel (no terminal
    // relevant); then, while a state has a conflict that a terminal not yet
    // relevant takes part in, again with those terminals relevant too. Once
    // every conflict's terminals are relevant, each state with a conflict
    // has exactly the lookaheads of LR(1) where they decide it, and every
    // state without one has at most its LR(1) states' actions, where each
    // of those acts: the same conflicts, warnings and choices as LR(1).
    for (;;) {
      groupStarts();
      buildByComponents();
      if (!widenRelevant()) break;
      clearStates();
    }
  }

  // Makes the terminals of every conflict relevant; whether one was not.
  bool widenRelevant() {
    bool wider = false;
    for (const auto& [s, terminals] : conflictTerminals_)
      for (const int t : terminals)
        if (!relevant_[static_cast<std::size_t>(t)]) relevant_[static_cast<std::size_t>(t)] = wider = true;
    return wider;
  }

  void clearStates() {
    states_.clear();
    moves_.clear();
    lookaheads_.clear();
    byKey_.clear();
    keyBlocks_.clear();
    keyFree_ = nullptr;
    keyLeft_ = 0;
    queue_.clear();
    journal_.clear();
    partMark_ = 0;
    relevantIds_.clear();
    conflicts_.clear();
    conflictCauses_.clear();
    conflictTerminals_.clear();
    startStates_.clear();
    startProduction_.clear();
    groupOf_.clear();
    groupSize_.clear();
  }

  // ---- The budget --------------------------------------------------------
  //
  // The states are built a part at a time: the states that each type's
  // reading reaches (or a group's, sharing a start state), the types in the
  // order of the components of the graph of the nonterminals that hold
  // others, each after those it holds. A part that takes more than
  // kWorkPerSymbol steps for each symbol of the grammar is given up and its
  // states taken back: its types, and the types that hold them, are told of
  // as past what the check decides, and have no start state (-1). What
  // other types read never depends on them. Past kPartsOverBudget parts'
  // budgets in all, every part left is given up.

  void buildByComponents() {
    std::size_t size = 4096;
    for (const Production& p : productions_) size += p.rhs.size() + 1;
    partBudget_ = kWorkPerSymbol * size;
    const std::uint64_t cap = kPartsOverBudget * partBudget_;
    const std::size_t n = owners_.size();
    std::vector<std::vector<std::uint32_t>> holds(n);
    for (const Production& p : productions_)
      if (!p.start)
        for (const int sym : p.rhs)
          if (!isTerminal(sym))
            holds[static_cast<std::size_t>(p.lhs)].push_back(static_cast<std::uint32_t>(nonterminalIndex(sym)));
    std::vector<int> typeOf(n, -1);  // by nonterminal: the type whose values it is
    for (std::size_t i = 0; i < starts_.size(); ++i)
      typeOf[static_cast<std::size_t>(ntOf_.at(&starts_[i].first->body))] = static_cast<int>(i);
    std::vector<char> failed(n, 0);
    std::vector<std::size_t> waiting(groupSize_);  // by group: its types not yet come to
    startStates_.assign(starts_.size(), -1);
    (void)forEachComponent(holds, [&](std::span<const std::uint32_t> members) {
      bool fails = steps_ > cap;
      for (const std::uint32_t m : members)
        for (const std::uint32_t b : holds[m]) fails = fails || failed[b] != 0;
      for (const std::uint32_t m : members) {
        const int i = typeOf[m];
        if (i < 0) continue;
        journal_.clear();
        const int g = groupOf_[static_cast<std::size_t>(i)];
        if (g < 0) {
          if (fails || !buildPart({static_cast<std::size_t>(i)})) fails = true;
          continue;
        }
        if (--waiting[static_cast<std::size_t>(g)] == 0 && !buildGroup(static_cast<std::size_t>(g), fails))
          fails = true;
      }
      if (fails)
        for (const std::uint32_t m : members) failed[m] = 1;
    });
  }

  // Where the states stood before a part: what takeBack goes back to.
  struct Mark {
    std::size_t states, moves, lookaheads, journal;
  };
  Mark mark() {
    partMark_ = states_.size();
    return {states_.size(), moves_.size(), lookaheads_.size(), journal_.size()};
  }

  // The types of `part` (indices of starts_), each from a start state of its
  // own, or the group `group` from the one they share.
  bool buildPart(const std::vector<std::size_t>& part, int group = -1) {
    const Mark m = mark();
    const std::uint64_t limit = steps_ + partBudget_;
    int shared = -1;
    if (group >= 0) {
      key_.clear();
      for (const std::size_t i : part) key_.push_back(item(startProduction_[i], 0));
      const std::vector<SetId> end(part.size(), intern({kEnd}));
      shared = stateFor(end);
    }
    for (const std::size_t i : part) startStates_[i] = shared >= 0 ? shared : startStateOf(i);
    if (closeQueued(limit)) return true;
    for (const std::size_t i : part) startStates_[i] = -1;
    takeBack(m);
    return false;
  }

  // A group's part; where its shared start state reaches a conflict and the
  // group is small enough, each of its types reads from a start state of
  // its own instead, so that each is told of its own conflicts alone.
  bool buildGroup(std::size_t g, bool fails) {
    std::vector<std::size_t> part;
    for (std::size_t i = 0; i < starts_.size(); ++i)
      if (groupOf_[i] == static_cast<int>(g)) part.push_back(i);
    if (fails) return false;
    const Mark m = mark();
    if (!buildPart(part, static_cast<int>(g))) return false;
    if (part.size() > kSharedStartReach || !reachesConflict(startStates_[part.front()])) return true;
    takeBack(m);
    for (const std::size_t i : part) groupOf_[i] = -1;
    return buildPart(part);
  }

  // Takes back the states made since `m` (and their moves), and what they
  // added to the lookaheads of the states before them.
  void takeBack(const Mark& m) {
    for (std::size_t s = m.states; s < states_.size(); ++s) {
      conflicts_.erase(static_cast<int>(s));
      conflictCauses_.erase(static_cast<int>(s));
      conflictTerminals_.erase(static_cast<int>(s));
    }
    std::vector<int> changed;
    for (std::size_t j = journal_.size(); j-- > m.journal;) {
      lookaheads_[journal_[j].first] = journal_[j].second;
      changed.push_back(journal_[j].first);
    }
    journal_.resize(m.journal);
    states_.resize(m.states);
    moves_.resize(m.moves);
    lookaheads_.resize(m.lookaheads);
    queue_.clear();
    std::fill(byKey_.begin(), byKey_.end(), 0);
    for (std::size_t s = 0; s < m.states; ++s) {
      states_[s].queued = false;
      key_.assign(states_[s].key, states_[s].key + states_[s].keySize);
      const std::uint64_t hash = keyHash(key_);
      *slotOf(hash) = (hash & ~std::uint64_t{0xFFFFFFFF}) | static_cast<std::uint64_t>(s + 1);
    }
    // The states whose lookaheads are back as they were have their
    // conflicts as they were.
    if (changed.empty()) return;
    std::vector<char> again(m.states, 0);
    std::size_t s = 0;
    std::sort(changed.begin(), changed.end());
    for (const int at : changed) {
      while (states_[s].lookaheadAt + states_[s].keySize / 2 <= static_cast<std::uint32_t>(at)) ++s;
      again[s] = 1;
    }
    for (std::size_t t = 0; t < m.states; ++t)
      if (again[t] != 0) noteConflicts(static_cast<int>(t), close(states_[t]));
  }

  // Whether reading from `state` reaches a conflict.
  bool reachesConflict(int state) const {
    std::vector<char> seen(states_.size(), 0);
    std::vector<int> todo{state};
    seen[static_cast<std::size_t>(state)] = 1;
    for (std::size_t k = 0; k < todo.size(); ++k) {
      const State& st = states_[static_cast<std::size_t>(todo[k])];
      if (st.conflict) return true;
      for (const auto& [symbol, target] : movesOf(st))
        if (seen[static_cast<std::size_t>(target)] == 0) {
          seen[static_cast<std::size_t>(target)] = 1;
          todo.push_back(target);
        }
    }
    return false;
  }

  // ---- Start states ------------------------------------------------------
  //
  // Each type's reading begins in a state of its own whose closure holds
  // every production that may begin its text: of a chain of types that
  // begin with one another, each type's start state closes over the rest of
  // the chain, and so the start states alone grow with the square of the
  // chain. Types whose start state would reach more than kSharedStartReach
  // types by the first symbols of their productions share one start state
  // among the types connected to them so: it holds the start of each, and
  // the states after it are those that the types' own start states reach
  // but for their lookaheads, which are the union of theirs. Where that
  // state reaches no conflict, the text of each type reads from it as from
  // its own start state, since the grammar of all their texts is then
  // decided by one token of lookahead; the reader accepts a value only of
  // the type it reads (each type of a group has a number of its own for the
  // one state, see ReaderState::sameAs).

  // The start state of the type starts_[i] alone.
  int startStateOf(std::size_t i) {
    key_ = {item(startProduction_[i], 0)};
    const SetId end = intern({kEnd});
    return stateFor({&end, 1});
  }

  // Decides which types share a start state, and with which.
  void groupStarts() {
    const std::size_t n = owners_.size();
    // The nonterminals whose productions may begin another's, and the
    // connected groups that they make.
    std::vector<int> root(n);
    for (std::size_t a = 0; a < n; ++a) root[a] = static_cast<int>(a);
    const auto find = [&](int a) {
      while (root[static_cast<std::size_t>(a)] != a)
        a = root[static_cast<std::size_t>(a)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(a)])];
      return a;
    };
    for (const Production& p : productions_)
      if (!p.rhs.empty() && !isTerminal(p.rhs[0]))
        root[static_cast<std::size_t>(find(p.lhs))] = find(nonterminalIndex(p.rhs[0]));
    // How many nonterminals each start state's closure reaches, counted up
    // to one past the bound.
    std::vector<std::size_t> seen(n, SIZE_MAX);
    std::vector<int> todo;
    std::map<int, int> groupOfRoot;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      const int start = starts_[i].second;
      todo.assign(1, start);
      seen[static_cast<std::size_t>(start)] = i;
      std::size_t count = 1;
      for (std::size_t k = 0; k < todo.size() && count <= kSharedStartReach; ++k)
        for (const int q : byLhs_[static_cast<std::size_t>(todo[k])]) {
          const auto& rhs = productions_[static_cast<std::size_t>(q)].rhs;
          if (rhs.empty() || isTerminal(rhs[0])) continue;
          const auto b = static_cast<std::size_t>(nonterminalIndex(rhs[0]));
          if (seen[b] == i) continue;
          seen[b] = i;
          todo.push_back(static_cast<int>(b));
          ++count;
        }
      int group = -1;
      if (count > kSharedStartReach && absentable_[static_cast<std::size_t>(ntOf_.at(&starts_[i].first->body))] != 0) {
        const auto [it, added] =
            groupOfRoot.emplace(find(ntOf_.at(&starts_[i].first->body)), static_cast<int>(groupSize_.size()));
        if (added) groupSize_.push_back(0);
        group = it->second;
        ++groupSize_[static_cast<std::size_t>(group)];
      }
      groupOf_.push_back(group);
    }
    for (std::size_t p = 0; p < productions_.size(); ++p)
      if (productions_[p].start) startProduction_.push_back(static_cast<int>(p));
  }

  // Notes the conflicts of state `s` from its closure `c`.
  void noteConflicts(int s, const Closure& c) {
    conflicts_.erase(s);
    conflictCauses_.erase(s);
    conflictTerminals_.erase(s);
    Conflicts found = actionsOf(c);
    states_[static_cast<std::size_t>(s)].conflict = !found.told.empty();
    if (found.told.empty()) return;
    conflicts_.emplace(s, std::move(found.told));
    conflictCauses_.emplace(s, std::move(found.cause));
    conflictTerminals_.emplace(s, std::move(found.terminals));
  }

  // Closes the states queued, and those they lead to, until no lookahead
  // grows; false once the steps taken pass `limit`. A state's moves are
  // made when it is first closed; closed again, its grown lookaheads go to
  // the same states, whose keys they do not change (what a move carries of
  // the relevant terminals comes from the relevant terminals alone).
  bool closeQueued(std::uint64_t limit) {
    std::vector<SetId> lookahead;
    std::vector<std::uint32_t> kernel;
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      const int s = queue_[next];
      states_[static_cast<std::size_t>(s)].queued = false;
      std::unique_ptr<Closure> c = spareClosure();
      close(states_[static_cast<std::size_t>(s)].kernel(), lookaheadOf(states_[static_cast<std::size_t>(s)]), *c);
      steps_ += states_[static_cast<std::size_t>(s)].kernel().size();
      if (steps_ > limit) {
        spare_.push_back(std::move(c));
        return false;
      }
      noteConflicts(s, *c);
      std::sort(c->next.begin(), c->next.end(), [](const Step& a, const Step& b) {
        return a.symbol != b.symbol ? a.symbol < b.symbol : a.item < b.item;
      });
      // Closed from here on: a move back to itself that grows it closes it again.
      const bool first = !states_[static_cast<std::size_t>(s)].closed;
      if (first) {
        states_[static_cast<std::size_t>(s)].firstMove = static_cast<std::uint32_t>(moves_.size());
        states_[static_cast<std::size_t>(s)].closed = true;
      }
      std::uint32_t move = 0;
      for (std::size_t i = 0; i < c->next.size(); ++move) {
        const int symbol = c->next[i].symbol;
        kernel.clear();
        lookahead.clear();
        for (; i < c->next.size() && c->next[i].symbol == symbol; ++i) {
          const Step& step = c->next[i];
          if (!kernel.empty() && kernel.back() == step.item) {
            lookahead.back() = unionOf(lookahead.back(), step.lookahead);
            continue;
          }
          kernel.push_back(step.item);
          lookahead.push_back(step.lookahead);
        }
        if (first) {
          key_.assign(kernel.begin(), kernel.end());
          const int to = stateFor(lookahead);
          moves_.emplace_back(symbol, to);
        } else {
          grow(moves_[states_[static_cast<std::size_t>(s)].firstMove + move].second, lookahead);
        }
      }
      if (first) states_[static_cast<std::size_t>(s)].moveCount = move;
      spare_.push_back(std::move(c));
    }
    queue_.clear();
    return true;
  }

  struct Pick {
    bool hand;
    std::size_t rank;
    int action;
  };
  std::vector<std::pair<int, Pick>> picks_;  // readerState's offers, kept from one state to the next

  // One action per terminal: of those the printed texts need (productions
  // not `hand`) if there are any, else of the hand-written texts'; among
  // them the whole text read, then shifting, then the earliest production
  // that reads something, then the earliest that reads nothing.
  ReaderState readerState(const State& st, const std::vector<int>& number) {
    const Closure c = close(st);
    // The offers by terminal, in the order made: of one terminal's, the
    // first of the least (hand, rank) is taken.
    std::vector<std::pair<int, Pick>>& picks = picks_;
    picks.clear();
    auto offer = [&](int t, Pick p) { picks.push_back({t, p}); };
    ReaderState out;
    for (const auto& [symbol, target] : movesOf(st)) {
      const int to = number[static_cast<std::size_t>(target)];
      if (!isTerminal(symbol)) {
        out.gotos.emplace_back(nonterminalIndex(symbol), to);
        continue;
      }
      const int moved = symbol;
      const bool hand = std::none_of(c.next.begin(), c.next.end(),
                                     [&](const Step& step) { return step.symbol == moved && !handItem(step.item); });
      offer(symbol, {hand, 1, to});
    }
    // A production that reads nothing comes after the others: taken before
    // them, it could be taken again and again without reading on.
    // A reduction where only hand-written texts go has no lookahead: it is
    // taken on any token that the state has no action for.
    std::size_t otherwise = SIZE_MAX, printedDefault = SIZE_MAX;
    int printedReduction = 0;
    for (const auto& [p, la, hand] : c.reductions) {
      const Production& prod = productions_[static_cast<std::size_t>(p)];
      const std::size_t rank =
          prod.start ? 0 : 2 + static_cast<std::size_t>(p) + (prod.rhs.empty() ? productions_.size() : 0);
      if (hand) {
        if (otherwise == SIZE_MAX || rank < otherwise) {
          otherwise = rank;
          out.otherwise = -1 - p;
        }
        continue;
      }
      for (const int t : setOf(la)) offer(t, {false, rank, -1 - p});
      if (!prod.start && (printedDefault == SIZE_MAX || rank < printedDefault)) {
        printedDefault = rank;
        printedReduction = -1 - p;
      }
    }
    // Without one, a reduction of the printed texts is the default: a
    // hand-written form may follow the value it makes (a list without
    // brackets as the first element of a list), and a token that nothing
    // takes fails in the states after it, before it is shifted.
    if (out.otherwise == 0) out.otherwise = printedReduction;
    std::stable_sort(picks.begin(), picks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < picks.size();) {
      const int t = picks[i].first;
      Pick best = picks[i].second;
      for (++i; i < picks.size() && picks[i].first == t; ++i)
        if (const Pick& p = picks[i].second; std::pair{p.hand, p.rank} < std::pair{best.hand, best.rank}) best = p;
      out.actions.push_back({t, best.action, best.hand});
    }
    std::sort(out.gotos.begin(), out.gotos.end());
    // A state that can only reduce, by one production, does so without
    // looking at the text, unless that reads the whole text.
    const int only = out.actions.empty() ? out.otherwise : out.actions.front().action;
    if (only < 0 && (out.otherwise == 0 || out.otherwise == only) &&
        std::all_of(out.actions.begin(), out.actions.end(), [&](const ReaderAction& a) { return a.action == only; }) &&
        !productions_[static_cast<std::size_t>(-1 - only)].start) {
      out.reduce = only;
      out.otherwise = 0;
    }
    return out;
  }

  // Whether the symbol a state is reached by is a value that parentheses
  // may stand around: an integer, a string, the word NULL or a value of a
  // tagged type (not a list, nor a literal).
  bool holdsValue(const State& st) const {
    for (const std::uint32_t i : st.kernel()) {
      const std::size_t dot = dotOf(i);
      if (dot == 0) continue;
      const int symbol = productionOf(i).rhs[dot - 1];
      if (isTerminal(symbol)) return symbol == kInt || symbol == kString || symbol == absent_;
      const TypeDefSpec* d = owners_[static_cast<std::size_t>(nonterminalIndex(symbol))];
      return d != nullptr && std::holds_alternative<TypeDefNormal>(d->body.base()) &&
             ntOf_.at(&d->body) == nonterminalIndex(symbol);
    }
    return false;
  }

  // ---- Conflicts ---------------------------------------------------------

  std::string conflictReason(int t, int first, int second) const {
    const std::string at =
        t == kEnd ? " at the end of the text" : " before " + terminalNames_[static_cast<std::size_t>(t)];
    const Production& a = productions_[static_cast<std::size_t>(first)];
    const std::string undecided =
        ": one token of lookahead does not decide it, and texts with such a place may not "
        "read back";
    if (isShift(second)) return "does not tell whether a value of " + a.name + " ends" + at + " or goes on" + undecided;
    return "does not tell " + a.name + " from " + productions_[static_cast<std::size_t>(second)].name + at + undecided;
  }

  // What `show` writes, character by character, as the scanner sees it.
  // Each printed production's symbols are followed by a blank (a literal
  // of an alternative, a field without postfix) or directly by what comes
  // next: a postfix, the next field's text, a list's next element or its
  // end, or what follows the value. A tagged value begins with its literal
  // as written (leading white space included) or, without one, a blank; a
  // string with a blank; an integer with a digit or a minus; a list with
  // "["; an absent value with N. From these, by a fixpoint over the
  // nonterminals, the characters that may stand right after each one's
  // value ('\0': the end of the text) and right after each terminal
  // wherever it stands. A set of characters per symbol: linear in the
  // grammar.
  void prepareScanner() {
    const std::size_t terminals = terminalNames_.size(), n = owners_.size();
    prefixes_.assign(terminals, {});
    literalText_.assign(terminals, {});
    for (const auto& [text, t] : literals_) {
      literalText_[static_cast<std::size_t>(t)] = text;
      for (std::size_t k = 1; k < text.size(); ++k)
        if (const auto it = literals_.find(text.substr(0, k)); it != literals_.end())
          prefixes_[static_cast<std::size_t>(t)].push_back(it->second);
    }
    termStart_.assign(terminals, {});
    for (const char c : std::string_view("-0123456789")) termStart_[kInt].set(static_cast<unsigned char>(c));
    termStart_[kString].set(' ');
    termStart_[kEnd].set(0);
    for (const auto& [text, t] : literals_)
      termStart_[static_cast<std::size_t>(t)].set(static_cast<unsigned char>(text[0]));
    ntStart_.assign(n, {});
    blankAfter_.assign(productions_.size(), {});
    std::vector<bool> printed(productions_.size(), false);
    for (std::size_t p = 0; p < productions_.size(); ++p) {
      const Production& prod = productions_[p];
      if (prod.hand || prod.start) continue;
      printed[p] = true;
      blankAfter_[p].assign(prod.rhs.size(), false);
      const auto lhs = static_cast<std::size_t>(prod.lhs);
      const TypeDefSpec* d = owners_[lhs];
      const auto* normal = std::get_if<TypeDefNormal>(&d->body.base());
      if (normal == nullptr) {
        if (static_cast<int>(lhs) == ntOf_.at(&d->body)) ntStart_[lhs].set('[');
        // Integers of a list are separated by a blank.
        if (prod.rhs.size() == 2 && prod.rhs[1] == kInt) blankAfter_[p][0] = true;
        continue;
      }
      ntStart_[lhs].set(static_cast<unsigned char>(kAbsent[0]));
      const auto& [tag, fields] = normal->alternatives[prod.alt];
      std::size_t k = 0;
      const std::string& raw = getTagLiteral(tag);
      if (!readLiteral(raw).empty()) {
        ntStart_[lhs].set(static_cast<unsigned char>(raw[0]));
        termStart_[static_cast<std::size_t>(prod.rhs[0])].set(static_cast<unsigned char>(raw[0]));
        blankAfter_[p][k++] = true;
      } else {
        ntStart_[lhs].set(' ');
      }
      for (const FieldSpec& f : fields) {
        const std::string& postfix = getFieldPostfix(f);
        const bool has = !readLiteral(postfix).empty();
        // An integer before a postfix that begins with a letter or digit
        // gets a blank.
        blankAfter_[p][k] = !has || (prod.rhs[k] == kInt && std::isalnum(static_cast<unsigned char>(postfix[0])) != 0);
        ++k;
        if (has) termStart_[static_cast<std::size_t>(prod.rhs[k++])].set(static_cast<unsigned char>(postfix[0]));
      }
    }
    // A list's run begins with an element, or what follows it when empty.
    for (std::size_t p = 0; p < productions_.size(); ++p)
      if (printed[p] && productions_[p].rhs.size() == 2 && productions_[p].rhs[0] == nonterminal(productions_[p].lhs))
        ntStart_[static_cast<std::size_t>(productions_[p].lhs)] |= startOf(productions_[p].rhs[1]);
    // What follows each nonterminal: directly, and by the productions it ends.
    follow_.assign(n, {});
    std::vector<std::vector<std::uint32_t>> endsOf(n);  // lhs -> the nonterminals that end it
    for (std::size_t p = 0; p < productions_.size(); ++p) {
      const Production& prod = productions_[p];
      if (prod.start && !prod.rhs.empty()) follow_[static_cast<std::size_t>(nonterminalIndex(prod.rhs[0]))].set(0);
      if (!printed[p]) continue;
      for (std::size_t i = 0; i < prod.rhs.size(); ++i) {
        if (isTerminal(prod.rhs[i])) continue;
        const auto b = static_cast<std::size_t>(nonterminalIndex(prod.rhs[i]));
        bool throughEnd = false;
        follow_[b] |= afterAt(static_cast<int>(p), i, &throughEnd, false);
        if (throughEnd) endsOf[static_cast<std::size_t>(prod.lhs)].push_back(static_cast<std::uint32_t>(b));
      }
    }
    std::vector<std::uint32_t> work;
    for (std::uint32_t a = 0; a < n; ++a) work.push_back(a);
    while (!work.empty()) {
      const std::uint32_t a = work.back();
      work.pop_back();
      for (const std::uint32_t b : endsOf[a])
        if ((follow_[b] | follow_[a]) != follow_[b]) {
          follow_[b] |= follow_[a];
          work.push_back(b);
        }
    }
    afterAny_.assign(terminals, {});
    for (std::size_t p = 0; p < productions_.size(); ++p)
      if (printed[p])
        for (std::size_t i = 0; i < productions_[p].rhs.size(); ++i) {
          const int symbol = productions_[p].rhs[i];
          if (isTerminal(symbol)) afterAny_[static_cast<std::size_t>(symbol)] |= afterAt(static_cast<int>(p), i);
        }
    // NULL is followed by a blank wherever it stands.
    afterAny_[static_cast<std::size_t>(absent_)].reset().set(' ');
  }

  static CharSet digitChars() {
    CharSet out;
    for (char ch = '0'; ch <= '9'; ++ch) out.set(static_cast<unsigned char>(ch));
    return out;
  }

  CharSet startOf(int symbol) const {
    return isTerminal(symbol) ? termStart_[static_cast<std::size_t>(symbol)]
                              : ntStart_[static_cast<std::size_t>(nonterminalIndex(symbol))];
  }

  // The characters that may stand right after the symbol at `i` of the
  // printed production `p`; `throughEnd` where what follows its value may
  // (then taken from follow_ where `follow`).
  CharSet afterAt(int p, std::size_t i, bool* throughEnd = nullptr, bool follow = true) const {
    const Production& prod = productions_[static_cast<std::size_t>(p)];
    CharSet out;
    if (blankAfter_[static_cast<std::size_t>(p)].empty()) return out;  // not printed
    if (blankAfter_[static_cast<std::size_t>(p)][i]) {
      out.set(' ');
      return out;
    }
    for (std::size_t k = i + 1; k < prod.rhs.size(); ++k) {
      out |= startOf(prod.rhs[k]);
      if (isTerminal(prod.rhs[k]) || !nullable_[static_cast<std::size_t>(nonterminalIndex(prod.rhs[k]))]) return out;
    }
    if (throughEnd != nullptr) *throughEnd = true;
    if (follow) out |= follow_[static_cast<std::size_t>(prod.lhs)];
    return out;
  }

  // The characters that may stand right after terminal `t` where state
  // `c` takes it: after its places in the state's items where it shifts
  // it, else wherever it stands.
  CharSet afterIn(const Closure& c, int t) const {
    CharSet out;
    bool shifted = false;
    for (const Step& step : c.next)
      if (step.symbol == t && !handItem(step.item)) {
        shifted = true;
        out |= afterAt(productionIndex(step.item), dotOf(step.item) - 1);
      }
    return shifted && t != absent_ ? out : afterAny_[static_cast<std::size_t>(t)];
  }

  // Where the scanner, taking the longest of the terminals the state acts
  // on (a literal before an integer or a string as long), may take a
  // printed text for another terminal than `show` printed, or take none of
  // it, among the actions of actionsOf.
  std::optional<std::string> overlap(const Closure& c) const {
    const int integer = action_[kInt], string = action_[kString];
    const auto name = [&](int t) { return terminalNames_[static_cast<std::size_t>(t)]; };
    const auto differs = [&](int a, int b) { return a != kNoAction && b != kNoAction && a != b; };
    const auto word = [](unsigned char ch) { return std::isalnum(ch) != 0; };
    if (integer != kNoAction) {
      const CharSet after = afterIn(c, kInt);
      for (unsigned ch = 1; ch < 256; ++ch)
        if (after.test(ch) && word(static_cast<unsigned char>(ch)))
          return "does not read an integer followed directly by " + showString(std::string(1, static_cast<char>(ch))) +
                 ": the number runs into the text after it, and such texts fail to read";
    }
    for (const int t : acting_) {
      if (t < kFirstLiteral) continue;
      const int action = action_[static_cast<std::size_t>(t)];
      const std::string_view text = literalText_[static_cast<std::size_t>(t)];
      // A shorter literal, printed, followed by the rest of this one.
      for (const int shorter : prefixes_[static_cast<std::size_t>(t)]) {
        if (!differs(action_[static_cast<std::size_t>(shorter)], action)) continue;
        const auto rest = static_cast<unsigned char>(text[literalText_[static_cast<std::size_t>(shorter)].size()]);
        if (afterIn(c, shorter).test(rest))
          return "does not tell " + name(shorter) + " followed by more text from " + name(t) +
                 ": where the text after " + name(shorter) + " begins with " +
                 showString(std::string(1, static_cast<char>(rest))) + ", it reads as " + name(t);
      }
      if (differs(integer, action)) {
        const std::size_t sign = text[0] == '-' ? 1 : 0;
        std::size_t digits = sign;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) ++digits;
        // This literal, printed, followed by digits that the integer takes.
        if (digits == text.size() && text[0] != '+' && (afterIn(c, t) & digitChars()).any())
          return "does not tell " + name(t) + " followed by digits from an integer: such a text reads as the integer";
        // An integer, printed as this literal begins.
        const bool canonical =
            digits > sign && (text[sign] != '0' || digits == sign + 1) && !(sign == 1 && text[1] == '0');
        if (canonical && (digits == text.size() || afterIn(c, kInt).test(static_cast<unsigned char>(text[digits]))))
          return "does not tell an integer from " + name(t) + ", which may begin like one: such an integer reads as " +
                 name(t);
      }
      if (differs(string, action) && text[0] == '"') {
        // Where the string token would end in this literal.
        std::size_t close = 1;
        while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
        if (close >= text.size()) {
          const CharSet after = afterIn(c, t);
          if ((after & ~CharSet().set(0)).any())
            return "does not tell " + name(t) +
                   " followed by more text from a string: a string token may run on over it, and such texts fail to "
                   "read";
        } else if (close + 1 == text.size() || afterIn(c, kString).test(static_cast<unsigned char>(text[close + 1]))) {
          return "does not tell a string from " + name(t) + ": a string printed as it begins reads as " + name(t);
        }
      }
    }
    return std::nullopt;
  }

  // Whether a type whose text is told of already has a part in a state: the
  // values it is reading (its kernel) or that it ends.
  bool involvesTold(const State& st, const Closure& c) const {
    auto told = [&](int p) {
      return (*asked_)(owners_[static_cast<std::size_t>(productions_[static_cast<std::size_t>(p)].lhs)]);
    };
    return std::any_of(st.kernel().begin(), st.kernel().end(),
                       [&](std::uint32_t i) { return told(productionIndex(i)); }) ||
           std::any_of(c.reductions.begin(), c.reductions.end(),
                       [&](const Reduction& r) { return told(r.production); });
  }

  std::vector<TextAmbiguity> findConflicts() {
    // The states that reading reaches: a merge may have left some behind.
    std::vector<bool> reached(states_.size(), false);
    std::vector<int> order;
    for (const int s : startStates_)
      if (s >= 0 && !reached[static_cast<std::size_t>(s)]) {
        reached[static_cast<std::size_t>(s)] = true;
        order.push_back(s);
      }
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& [symbol, target] : movesOf(states_[static_cast<std::size_t>(order[i])]))
        if (!reached[static_cast<std::size_t>(target)]) {
          reached[static_cast<std::size_t>(target)] = true;
          order.push_back(target);
        }
    // Each state takes the conflict of the first marked state it reaches.
    std::vector<int> root(states_.size(), -1);
    std::vector<int> marked;
    std::vector<std::vector<int>> from(states_.size());
    for (const int s : order) {
      const State& st = states_[static_cast<std::size_t>(s)];
      for (const auto& [symbol, target] : movesOf(st)) from[static_cast<std::size_t>(target)].push_back(s);
      if (!st.conflict || involvesTold(st, close(st))) continue;
      root[static_cast<std::size_t>(s)] = s;
      marked.push_back(s);
    }
    for (std::size_t i = 0; i < marked.size(); ++i)
      for (const int s : from[static_cast<std::size_t>(marked[i])])
        if (root[static_cast<std::size_t>(s)] < 0) {
          root[static_cast<std::size_t>(s)] = root[static_cast<std::size_t>(marked[i])];
          marked.push_back(s);
        }
    // A conflict is told of once, at the types that reach it but not
    // through a field or element whose type reaches the same cause and
    // does not hold theirs in turn: there the text leaves the choice, and
    // the types that hold its values only repeat it.
    std::unordered_map<const TypeDefBody*, std::uint32_t> node;
    for (std::size_t i = 0; i < starts_.size(); ++i)
      node.emplace(&starts_[i].first->body, static_cast<std::uint32_t>(i));
    const auto partsOf = [&](const TypeDefBody& b, const auto& visit) {
      const auto part = [&](const TypeRef& t) {
        if (const auto it = node.find(firstDefinition(t)); it != node.end()) visit(it->second);
      };
      if (const auto* c = std::get_if<TypeDefContainer>(&b.base())) return part(getType(c->element));
      for (const auto& [tag, fields] : std::get<TypeDefNormal>(b.base()).alternatives)
        for (const FieldSpec& f : fields) part(getType(f));
    };
    std::vector<std::vector<std::uint32_t>> holds(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i)
      partsOf(starts_[i].first->body, [&](std::uint32_t j) { holds[i].push_back(j); });
    std::vector<std::uint32_t> component(starts_.size(), 0);
    std::uint32_t components = 0;
    forEachComponent(holds, [&](std::span<const std::uint32_t> members) {
      for (const std::uint32_t m : members) component[m] = components;
      ++components;
    });
    const auto causeOf = [&](std::uint32_t i) -> std::string_view {
      if (startStates_[i] < 0) return "past the check";
      const int r = root[static_cast<std::size_t>(startStates_[i])];
      return r < 0 ? std::string_view() : std::string_view(conflictCauses_.at(r));
    };
    // Types that share a start state share its conflict too, which is
    // not one's repeating the other's: each is told of.
    std::unordered_map<int, std::uint32_t> sharing;
    for (const int s : startStates_)
      if (s >= 0) ++sharing[s];
    const auto repeats = [&](std::uint32_t i) {
      if (startStates_[i] >= 0 && sharing[startStates_[i]] > 1) return false;
      bool below = false;
      for (const std::uint32_t j : holds[i])
        below = below || (component[j] != component[i] && causeOf(j) == causeOf(i));
      return below;
    };
    std::vector<TextAmbiguity> out;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      if (startStates_[i] < 0) {
        if (!(*asked_)(starts_[i].first) && !repeats(static_cast<std::uint32_t>(i)))
          out.push_back({starts_[i].first,
                         "is past what the check decides (types that begin with one another in too large a web): "
                         "the compiler cannot show that its text reads back",
                         false});
        continue;
      }
      const int r = root[static_cast<std::size_t>(startStates_[i])];
      if (r >= 0 && !repeats(static_cast<std::uint32_t>(i)))
        out.push_back({starts_[i].first, std::string(conflictOf(r))});
    }
    return out;
  }

  const std::function<bool(const TypeDefSpec*)>* asked_ = nullptr;  // during ambiguities()
  bool built_ = false;                                              // whether the states are built
  std::vector<const TypeDefSpec*> owners_;                          // by nonterminal
  bool reader_ = false;
  std::map<const TypeDefBody*, int> ntOf_, runOf_;
  std::map<const TypeDefBody*, int> bareOf_;  // the run of a list without brackets
  std::vector<std::pair<const TypeDefSpec*, int>> starts_;
  std::vector<Production> productions_;
  std::vector<std::vector<int>> byLhs_;
  std::map<std::string, int> literals_;
  // The work of building the states (see textStateWork).
  mutable std::size_t steps_ = 0;
  std::vector<std::string> terminalNames_;
  int absent_ = -1;          // the terminal NULL
  std::vector<bool> joins_;  // a terminal that `show` may write text directly after

  std::vector<std::uint32_t> itemBase_;
  std::uint32_t itemCount_ = 0;
  // By raw item (an item without its hand bit, see item): its production,
  // the symbol after its dot (kAtEnd at the end), and what may follow that
  // symbol (see firstAfter), together: closing a state reads them all for
  // each item of its kernel, and the grammar's items do not fit in the
  // caches.
  static constexpr int kAtEnd = INT_MAX;
  struct ItemAt {
    int production = 0;
    int symbol = kAtEnd;
    SetId firstAfter = kUnknown;
    bool emptyAfter = false;
  };
  std::vector<ItemAt> items_;
  std::vector<char> absentable_;  // by nonterminal, see absentable
  std::vector<State> states_;
  std::vector<Move> moves_;                         // of all states, see State
  std::unordered_map<int, std::string> conflicts_;  // by state: what a warning tells of
  // By state: what causes its conflict (the productions and action, or the
  // terminals the scanner mistakes), the same wherever the conflict stands.
  std::unordered_map<int, std::string> conflictCauses_;
  // The states by kernel and lookaheads (see State), the blocks that hold
  // those, and the key in making.
  std::vector<std::uint64_t> byKey_;
  std::vector<std::unique_ptr<std::uint32_t[]>> keyBlocks_;
  std::uint32_t* keyFree_ = nullptr;
  std::size_t keyLeft_ = 0;
  std::vector<std::uint32_t> key_;
  std::vector<int> queue_;         // the states to close, in the order made or grown
  std::vector<SetId> lookaheads_;  // of all states, see State
  // By terminal: whether states of one kernel are kept apart by it.
  std::vector<bool> relevant_;
  std::unordered_map<SetId, SetId> relevantIds_;  // a set's id -> its relevant terminals' id
  // What the part being built changed of the lookaheads of the states
  // before partMark_: where in lookaheads_, and what stood there.
  std::vector<std::pair<std::uint32_t, SetId>> journal_;
  std::size_t partMark_ = 0;
  std::unordered_map<int, std::vector<int>> conflictTerminals_;  // by state, see Conflicts
  // The interned sets: by id, and the id of each.
  std::vector<const TerminalSet*> sets_;
  std::unordered_map<TerminalSet, SetId, KernelHash> setIds_;
  std::unordered_map<std::uint64_t, SetId> unions_;  // by the two ids, the smaller first
  static constexpr SetId kUnknown = UINT32_MAX;
  std::vector<SetId> firstIds_;  // by nonterminal
  // By literal, the shorter literals that begin it, and each one's text.
  std::vector<std::vector<int>> prefixes_;
  std::vector<std::string_view> literalText_;
  // See prepareScanner: by terminal, nonterminal and production.
  std::vector<CharSet> termStart_, ntStart_, follow_, afterAny_;
  std::vector<std::vector<bool>> blankAfter_;
  // Buffers of close and actionsOf, kept from one state to the next.
  std::vector<SetId> expect_;  // by nonterminal and context: what follows it in the closure
  mutable std::vector<bool> expecting_;
  mutable std::vector<int> expected_, work_;
  static constexpr int kNoAction = INT_MIN;
  mutable std::vector<int> action_;              // by terminal
  mutable std::vector<int> acting_;              // the terminals with an action, sorted
  std::vector<std::unique_ptr<Closure>> spare_;  // closures done with, see spareClosure
  std::vector<int> startStates_;                 // by type, see groupStarts
  std::vector<int> startProduction_;             // by type
  std::vector<int> groupOf_;                     // by type: its group, or -1 where it has a start state of its own
  std::vector<std::size_t> groupSize_;           // by group: its types
  std::uint64_t partBudget_ = 0;                 // see buildByComponents
  std::vector<TerminalSet> first_;
  std::vector<bool> nullable_;
  std::uint64_t firstWork_ = 0;  // steps taken by computeFirst
};

}  // namespace

// The run's one automaton: the readers' grammar, whose actions that
// printed texts need are what the check looks at. One question at a time:
// closing a state uses the grammar's buffers. The answers do not depend on
// which question comes first.
struct TextAutomaton {
  explicit TextAutomaton(const std::vector<TypeDefSpec>& defs) : grammar(defs, true) {}
  Grammar grammar;
  std::optional<std::shared_ptr<const ReaderTables>> tables;
};

namespace {

// The automaton of `defs`, built on the first question and noted in their
// first definition.
TextAutomaton& automatonOf(const std::vector<TypeDefSpec>& defs) {
  static TextAutomaton emptyDefinitions{{}};
  if (defs.empty()) return emptyDefinitions;
  std::shared_ptr<void>& noted = defs.front().body.textAutomaton;
  if (noted == nullptr) noted = std::make_shared<TextAutomaton>(defs);
  return *static_cast<TextAutomaton*>(noted.get());
}

}  // namespace

std::vector<TextAmbiguity> findTextAmbiguities(const std::vector<TypeDefSpec>& defs,
                                               const std::function<bool(const TypeDefSpec*)>& told) {
  return automatonOf(defs).grammar.ambiguities(told);
}

std::shared_ptr<const StartStates> readerStartStates(const std::vector<TypeDefSpec>& defs) {
  return automatonOf(defs).grammar.startStates();
}

std::shared_ptr<const ReaderTables> buildReaderTables(const std::vector<TypeDefSpec>& defs) {
  TextAutomaton& a = automatonOf(defs);
  if (!a.tables) a.tables = a.grammar.readerTables();
  return *a.tables;
}

std::uint64_t textFirstWork(const std::vector<TypeDefSpec>& defs) { return Grammar(defs, true).firstWork(); }

std::uint64_t textStateWork(const std::vector<TypeDefSpec>& defs) { return Grammar(defs, true).stateWork(); }

}  // namespace kelvarn::textform
