// The text form as a grammar and its LALR(1) automaton.
#include "emitters/text/TextGrammar.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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

void insert(TerminalSet& into, int t) {
  const auto at = std::lower_bound(into.begin(), into.end(), t);
  if (at == into.end() || *at != t) into.insert(at, t);
}

struct KernelHash {
  std::size_t operator()(const std::vector<std::uint32_t>& kernel) const {
    std::size_t h = kernel.size();
    for (const std::uint32_t i : kernel) h = (h ^ i) * 0x100000001b3ULL;
    return h;
  }
};

// The automaton of definitions whose values share beginnings through many
// types at once (a literal that begins values of a long chain of types that
// begin with one another) has states with kernels as long as the chain, one
// for each depth: it grows with the square of the definitions. Past this
// many steps per symbol of the grammar (kernel items of the states taken,
// and the productions their closures look at, so that the start states of
// such a chain, which every type has, count too) the check gives up, and
// the other checks of the text form stand alone.
constexpr std::size_t kWorkPerSymbol = 64;

class Grammar {
 public:
  // `reader`: the readers' grammar (ReaderTables.hpp), with a list without
  // its brackets, a production that is `hand`: only a hand-written text
  // needs it.
  Grammar(const std::vector<TypeDefSpec>& defs, const std::function<bool(const TypeDefSpec*)>& told,
          bool reader = false)
      : told_(told), reader_(reader) {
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
  }

  std::vector<TextAmbiguity> ambiguities() {
    if (!buildStates()) return unchecked();
    return findConflicts();
  }

  // Past the budget, every type not told of already: the check cannot
  // vouch for its text, and its readers go back into what they read.
  std::vector<TextAmbiguity> unchecked() const {
    std::vector<TextAmbiguity> out;
    for (const auto& [d, start] : starts_)
      if (!told_(d))
        out.push_back({d,
                       "is past what the check decides (types that begin with one another in too long a chain): "
                       "the compiler cannot show that its text reads back"});
    return out;
  }

  // Decides FIRST and nullable alone, and returns the steps it took.
  std::uint64_t firstWork() {
    computeFirst();
    return firstWork_;
  }

  // The readers' automaton, or null past the budget.
  std::shared_ptr<const ReaderTables> readerTables() {
    if (!buildStates()) return nullptr;
    auto out = std::make_shared<ReaderTables>();
    // The states that reading reaches, numbered in the order reached.
    std::vector<int> number(states_.size(), -1);
    std::vector<int> order;
    auto reach = [&](int s) {
      if (number[static_cast<std::size_t>(s)] < 0) {
        number[static_cast<std::size_t>(s)] = static_cast<int>(order.size());
        order.push_back(s);
      }
      return number[static_cast<std::size_t>(s)];
    };
    for (std::size_t i = 0; i < starts_.size(); ++i) out->startState[&starts_[i].first->body] = reach(startStates_[i]);
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& [symbol, target] : states_[static_cast<std::size_t>(order[i])].moves) reach(target);
    for (const int s : order) {
      out->states.push_back(readerState(states_[static_cast<std::size_t>(s)], number));
      out->states.back().value = holdsValue(states_[static_cast<std::size_t>(s)]);
    }
    for (const Production& p : productions_) {
      ReaderProduction r;
      r.lhs = p.lhs;
      r.length = static_cast<unsigned>(p.rhs.size());
      r.kind = p.kind;
      r.type = p.type;
      r.alt = p.alt;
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

  // Builds the states (or gives up on them), and returns the steps taken.
  std::uint64_t stateWork() {
    (void)buildStates();
    return steps_;
  }

 private:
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
    productions_.push_back(
        production(lhs, {absent_}, "an absent " + getTypeName(d), ReduceKind::Absent, nullptr, 0, false));
  }

  // ---- States --------------------------------------------------------
  //
  // A state is a kernel of items, each with its lookahead set. Two states
  // with one kernel are merged, as LALR(1) does, except where the merged
  // state would have a conflict: there they stay apart, as in canonical
  // LR(1). So a conflict means that one token of lookahead does not decide
  // the text of some value, never that two places were merged.

  // An item after the dot moved over `symbol`, with its lookahead.
  struct Step {
    int symbol;
    std::uint32_t item;
    TerminalSet lookahead;
  };

  struct Closure {
    std::vector<std::pair<int, TerminalSet>> reductions;  // production, lookahead
    std::vector<Step> next;                               // in no order
    std::size_t steps = 0;                                // the work that closing took
  };

  struct State {
    std::vector<std::uint32_t> kernel;  // sorted
    std::vector<TerminalSet> lookahead;
    std::vector<std::pair<int, int>> moves;  // symbol -> state, sorted by symbol
    bool conflicting = false;
    std::string conflict;  // the conflict that a warning tells of, if any
    bool queued = false;
    std::vector<int>* versions = nullptr;  // the states of its kernel, in byKernel_
  };

  std::uint32_t item(int production, std::size_t dot) const {
    return itemBase_[static_cast<std::size_t>(production)] + static_cast<std::uint32_t>(dot);
  }
  const Production& productionOf(std::uint32_t i) const {
    return productions_[static_cast<std::size_t>(itemProduction_[i])];
  }
  std::size_t dotOf(std::uint32_t i) const { return i - itemBase_[static_cast<std::size_t>(itemProduction_[i])]; }

  // What may follow a place: FIRST of rhs[from...], and `after` where that
  // may be empty.
  void firstOf(const std::vector<int>& rhs, std::size_t from, const TerminalSet& after, TerminalSet& out) const {
    for (std::size_t i = from; i < rhs.size(); ++i) {
      if (isTerminal(rhs[i])) {
        insert(out, rhs[i]);
        return;
      }
      const auto a = static_cast<std::size_t>(nonterminalIndex(rhs[i]));
      unite(out, first_[a]);
      if (!nullable_[a]) return;
    }
    unite(out, after);
  }

  // The nonterminals that may derive the empty text, by a worklist: each
  // production counts its symbols not yet known to be empty, and its lhs
  // may be empty when none is left. Then FIRST by one pass over the
  // components of the graph of the nonterminals that may begin another's
  // text, each component after those it reaches, so the whole takes time
  // linear in the grammar.
  void computeFirst() {
    const std::size_t n = owners_.size();
    first_.assign(n, {});
    nullable_.assign(n, false);
    std::vector<std::size_t> missing(productions_.size());
    std::vector<std::vector<int>> usedIn(n);  // nonterminal -> productions, once per occurrence
    std::vector<int> emptied;
    for (std::size_t p = 0; p < productions_.size(); ++p) {
      const auto& rhs = productions_[p].rhs;
      if (std::any_of(rhs.begin(), rhs.end(), isTerminal)) continue;  // never empty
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
  // in buffers indexed by nonterminal that live as long as the grammar.
  // The items of the nonterminals come after the kernel's in increasing
  // order of nonterminal: which conflict a state tells of first depends on
  // the order of its reductions.
  void close(const std::vector<std::uint32_t>& kernel, const std::vector<TerminalSet>& lookahead, Closure& c) const {
    c.reductions.clear();
    c.next.clear();
    c.steps = 0;
    expect_.resize(owners_.size());
    expecting_.resize(owners_.size(), false);
    std::vector<int>& work = work_;
    work.clear();
    TerminalSet& f = follow_;
    auto add = [&](int a, const TerminalSet& more) {
      const auto i = static_cast<std::size_t>(a);
      TerminalSet& e = expect_[i];
      if (!expecting_[i]) {
        expecting_[i] = true;
        expected_.push_back(a);
        e.clear();
        unite(e, more);
        work.push_back(a);
        return;
      }
      const std::size_t before = e.size();
      unite(e, more);
      if (e.size() != before) work.push_back(a);
    };
    for (std::size_t k = 0; k < kernel.size(); ++k) {
      const auto& rhs = productionOf(kernel[k]).rhs;
      const std::size_t dot = dotOf(kernel[k]);
      if (dot == rhs.size()) {
        c.reductions.emplace_back(itemProduction_[kernel[k]], lookahead[k]);
        continue;
      }
      c.next.push_back({rhs[dot], kernel[k] + 1, lookahead[k]});
      if (!isTerminal(rhs[dot])) {
        f.clear();
        firstOf(rhs, dot + 1, lookahead[k], f);
        add(nonterminalIndex(rhs[dot]), f);
      }
    }
    TerminalSet& la = lookahead_;
    while (!work.empty()) {
      const int a = work.back();
      work.pop_back();
      c.steps += 1 + byLhs_[static_cast<std::size_t>(a)].size();
      la = expect_[static_cast<std::size_t>(a)];
      for (const int q : byLhs_[static_cast<std::size_t>(a)]) {
        const auto& rhs = productions_[static_cast<std::size_t>(q)].rhs;
        if (rhs.empty() || isTerminal(rhs[0])) continue;
        f.clear();
        firstOf(rhs, 1, la, f);
        add(nonterminalIndex(rhs[0]), f);
      }
    }
    steps_ += c.steps;
    std::sort(expected_.begin(), expected_.end());
    for (const int a : expected_) {
      const TerminalSet& e = expect_[static_cast<std::size_t>(a)];
      for (const int q : byLhs_[static_cast<std::size_t>(a)]) {
        const auto& rhs = productions_[static_cast<std::size_t>(q)].rhs;
        if (rhs.empty())
          c.reductions.emplace_back(q, e);
        else
          c.next.push_back({rhs[0], item(q, 1), e});
      }
      expecting_[static_cast<std::size_t>(a)] = false;
    }
    expected_.clear();
  }

  Closure close(const std::vector<std::uint32_t>& kernel, const std::vector<TerminalSet>& lookahead) const {
    Closure c;
    close(kernel, lookahead, c);
    return c;
  }

  struct Conflicts {
    bool any = false;
    std::string told;  // the first that a warning tells of
  };

  // The actions of a state by terminal, and its conflicts. Two absent
  // values that one token does not tell apart (a run of NULL words that
  // several fields or types may share) are a conflict of the state, but
  // the checks of NULL words tell of them, where the text does not.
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
      if (isTerminal(s.symbol) && !productionOf(s.item).hand) take(s.symbol, shiftAction(s.symbol));
    for (const auto& [p, la] : c.reductions) {
      if (productions_[static_cast<std::size_t>(p)].hand) continue;
      for (const int t : la) {
        const int was = take(t, p);
        if (was == p) continue;
        out.any = true;
        if (out.told.empty() && !(!isShift(was) && absent(p) && absent(was))) out.told = conflictReason(t, p, was);
      }
    }
    std::sort(acting_.begin(), acting_.end());
    if (!out.any && (!c.next.empty() || c.reductions.size() > 1))
      if (auto o = overlap()) out = {true, *o};
    for (const int t : acting_) action_[static_cast<std::size_t>(t)] = kNoAction;
    return out;
  }

  bool absent(int p) const {
    const auto& rhs = productions_[static_cast<std::size_t>(p)].rhs;
    return rhs.size() == 1 && rhs[0] == absent_;
  }

  static bool within(const std::vector<TerminalSet>& small, const std::vector<TerminalSet>& large) {
    for (std::size_t k = 0; k < small.size(); ++k)
      if (!includes(large[k], small[k])) return false;
    return true;
  }

  int enqueue(int s) {
    if (!states_[static_cast<std::size_t>(s)].queued) {
      states_[static_cast<std::size_t>(s)].queued = true;
      queue_.push_back(s);
    }
    return s;
  }

  // A closure to fill, one that served before where there is one, so that
  // its lists keep the room they took.
  std::unique_ptr<Closure> spareClosure() {
    if (spare_.empty()) return std::make_unique<Closure>();
    std::unique_ptr<Closure> c = std::move(spare_.back());
    spare_.pop_back();
    return c;
  }

  // The state for a kernel with lookaheads: one that has them already, one
  // that takes them without a conflict, or a new one. `known`: the states
  // of the kernel where the caller has them at hand (a state whose moves
  // are made again reaches the kernels it reached before).
  int stateFor(const std::vector<std::uint32_t>& kernel, std::vector<TerminalSet> lookahead,
               std::vector<int>* known = nullptr) {
    std::vector<int>& versions = known != nullptr ? *known : byKernel_[kernel];
    for (const int s : versions)
      if (within(lookahead, states_[static_cast<std::size_t>(s)].lookahead)) return s;
    std::unique_ptr<Closure> c = spareClosure();
    close(kernel, lookahead, *c);
    const Conflicts conflicts = actionsOf(*c);
    std::unique_ptr<Closure> merging;  // the closure with the lookaheads merged
    for (const int s : versions) {
      State& st = states_[static_cast<std::size_t>(s)];
      // A state with a conflict of its own joins one that has a conflict
      // too: the types that reach either are told of already, and a kernel
      // keeps at most one such state, so conflicts cannot multiply states.
      if (st.conflicting != conflicts.any) continue;
      std::vector<TerminalSet> merged = st.lookahead;
      for (std::size_t k = 0; k < merged.size(); ++k) unite(merged[k], lookahead[k]);
      if (!conflicts.any) {
        if (!merging) merging = spareClosure();
        close(kernel, merged, *merging);
        if (actionsOf(*merging).any) continue;
      }
      st.lookahead = std::move(merged);
      if (merging) spare_.push_back(std::move(merging));
      if (st.conflict.empty()) st.conflict = conflicts.told;
      spare_.push_back(std::move(c));
      return enqueue(s);
    }
    if (merging) spare_.push_back(std::move(merging));
    spare_.push_back(std::move(c));
    State st{kernel, std::move(lookahead), {}, conflicts.any, conflicts.told, false};
    st.versions = &versions;
    states_.push_back(std::move(st));
    versions.push_back(static_cast<int>(states_.size()) - 1);
    return enqueue(static_cast<int>(states_.size()) - 1);
  }

  // Builds the automaton; false where it takes more than kWorkPerSymbol
  // steps for each symbol of the grammar.
  bool buildStates() {
    for (const Production& p : productions_) {
      itemBase_.push_back(itemCount_);
      itemCount_ += static_cast<std::uint32_t>(p.rhs.size() + 1);
    }
    itemProduction_.resize(itemCount_);
    for (std::size_t p = 0; p < productions_.size(); ++p)
      for (std::size_t k = 0; k <= productions_[p].rhs.size(); ++k)
        itemProduction_[item(static_cast<int>(p), k)] = static_cast<int>(p);
    computeFirst();
    prepareScanner();
    std::size_t size = 4096;
    for (const Production& p : productions_) size += p.rhs.size() + 1;
    const std::size_t budget = kWorkPerSymbol * size;
    for (std::size_t p = 0; p < productions_.size(); ++p) {
      if (!productions_[p].start) continue;
      startStates_.push_back(stateFor({item(static_cast<int>(p), 0)}, {TerminalSet{kEnd}}));
      if (steps_ > budget) return false;
    }
    while (!queue_.empty()) {
      const int s = queue_.front();
      queue_.pop_front();
      steps_ += states_[static_cast<std::size_t>(s)].kernel.size();
      if (steps_ > budget) return false;
      State& st = states_[static_cast<std::size_t>(s)];
      st.queued = false;
      std::unique_ptr<Closure> c = spareClosure();
      close(st.kernel, st.lookahead, *c);
      std::sort(c->next.begin(), c->next.end(), [](const Step& a, const Step& b) {
        return a.symbol != b.symbol ? a.symbol < b.symbol : a.item < b.item;
      });
      // The moves made before, whose kernels are those made now, in order.
      const std::vector<std::pair<int, int>> before = std::move(states_[static_cast<std::size_t>(s)].moves);
      std::vector<std::pair<int, int>> moves;
      std::vector<std::uint32_t> kernel;
      std::vector<TerminalSet> lookahead;
      for (std::size_t i = 0; i < c->next.size();) {
        const int symbol = c->next[i].symbol;
        kernel.clear();
        lookahead.clear();
        for (; i < c->next.size() && c->next[i].symbol == symbol; ++i) {
          Step& step = c->next[i];
          if (!kernel.empty() && kernel.back() == step.item) {
            unite(lookahead.back(), step.lookahead);
            continue;
          }
          kernel.push_back(step.item);
          lookahead.push_back(std::move(step.lookahead));
        }
        std::vector<int>* known = nullptr;
        if (moves.size() < before.size())
          known = states_[static_cast<std::size_t>(before[moves.size()].second)].versions;
        moves.emplace_back(symbol, stateFor(kernel, std::move(lookahead), known));
      }
      states_[static_cast<std::size_t>(s)].moves = std::move(moves);
      spare_.push_back(std::move(c));
    }
    return true;
  }

  // One action per terminal: of those the printed texts need (productions
  // not `hand`) if there are any, else of the hand-written texts'; among
  // them the whole text read, then shifting, then the earliest production.
  //
  // An action is one the printed texts need where an item of a production
  // they need has it in the closure of the kernel items they need: a value
  // that only follows a hand-written form (an element of a list without
  // brackets) is read by hand-written texts only. Among the actions of
  // the hand-written texts, a value read from no text comes last: it
  // would end a list without brackets only to begin the next element.
  ReaderState readerState(const State& st, const std::vector<int>& number) const {
    const Closure c = close(st.kernel, st.lookahead);
    std::vector<std::uint32_t> printedKernel;
    std::vector<TerminalSet> printedLookahead;
    for (std::size_t k = 0; k < st.kernel.size(); ++k)
      if (!productionOf(st.kernel[k]).hand) {
        printedKernel.push_back(st.kernel[k]);
        printedLookahead.push_back(st.lookahead[k]);
      }
    Closure own;
    if (printedKernel.size() != st.kernel.size()) close(printedKernel, printedLookahead, own);
    const Closure& printed = printedKernel.size() == st.kernel.size() ? c : own;
    auto printedReduction = [&](int p, int t) {
      return !productions_[static_cast<std::size_t>(p)].hand &&
             std::any_of(printed.reductions.begin(), printed.reductions.end(), [&](const auto& r) {
               return r.first == p && std::binary_search(r.second.begin(), r.second.end(), t);
             });
    };
    struct Pick {
      bool hand;
      std::size_t rank;
      int action;
    };
    std::map<int, Pick> picks;
    auto offer = [&](int t, Pick p) {
      const auto [it, added] = picks.emplace(t, p);
      if (!added && std::pair{p.hand, p.rank} < std::pair{it->second.hand, it->second.rank}) it->second = p;
    };
    ReaderState out;
    for (const auto& [symbol, target] : st.moves) {
      const int to = number[static_cast<std::size_t>(target)];
      if (!isTerminal(symbol)) {
        out.gotos.emplace_back(nonterminalIndex(symbol), to);
        continue;
      }
      const bool hand = std::none_of(printed.next.begin(), printed.next.end(), [&](const Step& step) {
        return step.symbol == symbol && !productionOf(step.item).hand;
      });
      offer(symbol, {hand, 1, to});
    }
    for (const auto& [p, la] : c.reductions) {
      const Production& prod = productions_[static_cast<std::size_t>(p)];
      const bool fromNothing = prod.rhs.empty() && prod.kind == ReduceKind::Build && prod.type != nullptr &&
                               std::holds_alternative<TypeDefNormal>(prod.type->body.base());
      for (const int t : la) {
        const bool hand = !printedReduction(p, t);
        const std::size_t rank = prod.start ? 0 : 2 + static_cast<std::size_t>(p);
        offer(t, {hand, rank + (hand && fromNothing ? productions_.size() : 0), -1 - p});
      }
    }
    for (const auto& [t, pick] : picks) out.actions.push_back({t, pick.action, pick.hand});
    std::sort(out.gotos.begin(), out.gotos.end());
    // A state that can only reduce, by one production, does so without
    // looking at the text, unless that reads the whole text.
    if (!out.actions.empty() && out.actions.front().action < 0 &&
        std::all_of(out.actions.begin(), out.actions.end(),
                    [&](const ReaderAction& a) { return a.action == out.actions.front().action; }) &&
        !productions_[static_cast<std::size_t>(-1 - out.actions.front().action)].start)
      out.reduce = out.actions.front().action;
    return out;
  }

  // Whether the symbol a state is reached by is a value that parentheses
  // may stand around: an integer, a string, the word NULL or a value of a
  // tagged type (not a list, nor a literal).
  bool holdsValue(const State& st) const {
    for (const std::uint32_t i : st.kernel) {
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
    if (isShift(second))
      return "does not tell whether a value of " + a.name + " ends" + at + " or goes on: values may print alike";
    return "does not tell " + a.name + " from " + productions_[static_cast<std::size_t>(second)].name + at +
           ": values may print alike";
  }

  // For each literal, the shorter literals that `show` may write text
  // directly after and that begin it, shortest first; and whether it may
  // begin like an integer. Both depend on the literals alone.
  void prepareScanner() {
    prefixes_.assign(terminalNames_.size(), {});
    numberLike_.assign(terminalNames_.size(), false);
    for (const auto& [text, t] : literals_) {
      for (std::size_t k = 1; k < text.size(); ++k)
        if (const auto it = literals_.find(text.substr(0, k));
            it != literals_.end() && joins_[static_cast<std::size_t>(it->second)])
          prefixes_[static_cast<std::size_t>(t)].push_back(it->second);
      const auto c = static_cast<unsigned char>(text[0]);
      const bool sign = c == '-';
      numberLike_[static_cast<std::size_t>(t)] =
          std::isdigit(c) != 0 || (sign && text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[1])) != 0) ||
          (sign && text.size() == 1 && joins_[static_cast<std::size_t>(t)]);
    }
  }

  // Where the scanner's longest match may take a text that `show` printed
  // as another terminal followed by more, among the actions of actionsOf.
  std::optional<std::string> overlap() const {
    const int integer = action_[kInt];
    for (const int t : acting_) {
      if (t < kFirstLiteral) continue;
      const int action = action_[static_cast<std::size_t>(t)];
      for (const int shorter : prefixes_[static_cast<std::size_t>(t)])
        if (const int other = action_[static_cast<std::size_t>(shorter)]; other != kNoAction && other != action)
          return "does not tell " + terminalNames_[static_cast<std::size_t>(shorter)] + " followed by more text from " +
                 terminalNames_[static_cast<std::size_t>(t)] + ": the postfix runs into the text after it";
      if (integer == kNoAction || integer == action) continue;
      if (numberLike_[static_cast<std::size_t>(t)])
        return "does not tell an integer from " + terminalNames_[static_cast<std::size_t>(t)] +
               ", which may begin like one";
    }
    return std::nullopt;
  }

  // Whether a type whose text is told of already has a part in a state: the
  // values it is reading (its kernel) or that it ends.
  bool involvesTold(const State& st, const Closure& c) const {
    auto told = [&](int p) {
      return told_(owners_[static_cast<std::size_t>(productions_[static_cast<std::size_t>(p)].lhs)]);
    };
    return std::any_of(st.kernel.begin(), st.kernel.end(), [&](std::uint32_t i) { return told(itemProduction_[i]); }) ||
           std::any_of(c.reductions.begin(), c.reductions.end(), [&](const auto& r) { return told(r.first); });
  }

  std::vector<TextAmbiguity> findConflicts() {
    // The states that reading reaches: a merge may have left some behind.
    std::vector<bool> reached(states_.size(), false);
    std::vector<int> order(startStates_);
    for (const int s : order) reached[static_cast<std::size_t>(s)] = true;
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& [symbol, target] : states_[static_cast<std::size_t>(order[i])].moves)
        if (!reached[static_cast<std::size_t>(target)]) {
          reached[static_cast<std::size_t>(target)] = true;
          order.push_back(target);
        }
    std::vector<std::string> reason(states_.size());
    std::vector<int> marked;
    std::vector<std::vector<int>> from(states_.size());
    for (const int s : order) {
      const State& st = states_[static_cast<std::size_t>(s)];
      for (const auto& [symbol, target] : st.moves) from[static_cast<std::size_t>(target)].push_back(s);
      if (st.conflict.empty() || involvesTold(st, close(st.kernel, st.lookahead))) continue;
      reason[static_cast<std::size_t>(s)] = st.conflict;
      marked.push_back(s);
    }
    // Every state from which a marked one is reached takes its reason.
    for (std::size_t i = 0; i < marked.size(); ++i)
      for (const int s : from[static_cast<std::size_t>(marked[i])])
        if (reason[static_cast<std::size_t>(s)].empty()) {
          reason[static_cast<std::size_t>(s)] = reason[static_cast<std::size_t>(marked[i])];
          marked.push_back(s);
        }
    std::vector<TextAmbiguity> out;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      std::string why = reason[static_cast<std::size_t>(startStates_[i])];
      if (!why.empty()) out.push_back({starts_[i].first, std::move(why)});
    }
    return out;
  }

  const std::function<bool(const TypeDefSpec*)>& told_;
  std::vector<const TypeDefSpec*> owners_;  // by nonterminal
  bool reader_ = false;
  std::map<const TypeDefBody*, int> ntOf_, runOf_;
  std::map<const TypeDefBody*, int> bareOf_;  // the run of a list without brackets
  std::vector<std::pair<const TypeDefSpec*, int>> starts_;
  std::vector<Production> productions_;
  std::vector<std::vector<int>> byLhs_;
  std::map<std::string, int> literals_;
  // The work of building the states, against the budget of buildStates.
  mutable std::size_t steps_ = 0;
  std::vector<std::string> terminalNames_;
  int absent_ = -1;          // the terminal NULL
  std::vector<bool> joins_;  // a terminal that `show` may write text directly after

  std::vector<std::uint32_t> itemBase_;
  std::uint32_t itemCount_ = 0;
  std::vector<int> itemProduction_;
  std::vector<State> states_;
  std::unordered_map<std::vector<std::uint32_t>, std::vector<int>, KernelHash> byKernel_;  // the states of a kernel
  std::deque<int> queue_;                   // states whose moves are to be (re)made
  std::vector<std::vector<int>> prefixes_;  // by literal, see prepareScanner
  std::vector<bool> numberLike_;
  // Buffers of close and actionsOf, kept from one state to the next.
  mutable std::vector<TerminalSet> expect_;  // by nonterminal: what follows it in the closure
  mutable std::vector<bool> expecting_;
  mutable std::vector<int> expected_, work_;
  mutable TerminalSet follow_, lookahead_;
  static constexpr int kNoAction = INT_MIN;
  mutable std::vector<int> action_;              // by terminal
  mutable std::vector<int> acting_;              // the terminals with an action, sorted
  std::vector<std::unique_ptr<Closure>> spare_;  // closures done with, see spareClosure
  std::vector<int> startStates_;
  std::vector<TerminalSet> first_;
  std::vector<bool> nullable_;
  std::uint64_t firstWork_ = 0;  // steps taken by computeFirst
};

}  // namespace

std::vector<TextAmbiguity> findTextAmbiguities(const std::vector<TypeDefSpec>& defs,
                                               const std::function<bool(const TypeDefSpec*)>& told) {
  return Grammar(defs, told).ambiguities();
}

std::shared_ptr<const ReaderTables> buildReaderTables(const std::vector<TypeDefSpec>& defs) {
  const std::function<bool(const TypeDefSpec*)> none = [](const TypeDefSpec*) { return false; };
  return Grammar(defs, none, true).readerTables();
}

std::uint64_t textFirstWork(const std::vector<TypeDefSpec>& defs) {
  const std::function<bool(const TypeDefSpec*)> none = [](const TypeDefSpec*) { return false; };
  return Grammar(defs, none).firstWork();
}

std::uint64_t textStateWork(const std::vector<TypeDefSpec>& defs) {
  const std::function<bool(const TypeDefSpec*)> none = [](const TypeDefSpec*) { return false; };
  return Grammar(defs, none).stateWork();
}

}  // namespace kelvarn::textform
