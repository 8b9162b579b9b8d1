// What the text form of a type looks like to its reader.
#include "emitters/text/TextForm.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn::textform {

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching std::isspace as negative values,
// which the C character functions do not accept.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
// Letters and digits only, by the C locale; an underscore is not a word character here.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Only leading white space goes; trailing space stays, so "  if " reads as "if ", and a literal of
// spaces alone reads as empty, which callers take as no literal.
std::string_view readLiteral(std::string_view literal) {
  while (!literal.empty() && isSpace(literal.front())) literal.remove_prefix(1);
  return literal;
}

bool endsInWord(std::string_view literal) { return !literal.empty() && isWordChar(literal.back()); }

// For "if" and "ifx" the answer is false, since the reader would not stop inside a word; for "if"
// and "if(", or "+" and "++", it is true.
bool literalsOverlap(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  // An empty literal overlaps nothing, and literals where neither begins the other never overlap.
  if (a.empty() || b.substr(0, a.size()) != a) return false;
  return a.size() == b.size() || !endsInWord(a) || !isWordChar(b[a.size()]);
}

LiteralRelations relateLiterals(std::span<const std::string_view> literals) {
  constexpr unsigned kNone = LiteralRelations::kNone;
  LiteralRelations out{std::vector<bool>(literals.size(), false), std::vector<unsigned>(literals.size(), kNone), 0};
  // The larger index, with kNone meaning no index; a plain max would always give kNone, the
  // largest unsigned.
  const auto greater = [](unsigned a, unsigned b) { return a == kNone ? b : b == kNone ? a : std::max(a, b); };
  // Empty literals are left out. Sorting by text, then index, puts each literal right after its
  // prefixes and makes every run of equal literals contiguous with rising indices, which close
  // relies on for the last and second-last index.
  std::vector<unsigned> order;
  for (unsigned i = 0; i < literals.size(); ++i)
    if (!literals[i].empty()) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    return std::pair{literals[a], a} < std::pair{literals[b], b};
  });
  // The groups of equal literals that begin the one at hand, shortest
  // first: each is a prefix of the next, so there are at most as many as
  // the literal has characters.
  struct Group {
    std::size_t begin, end;  // in `order`, the indices in increasing order
    unsigned prefixes;       // the last index of the groups before it on the stack
    unsigned longer;         // the last index of the literals it begins, seen so far
    // Set when the group holds two equal literals, or when it and a literal on the stack that
    // begins it would overlap (set on both).
    bool overlaps;
  };
  std::vector<Group> open;
  // When a group leaves the stack, every longer literal it begins has been seen. Each member gets
  // the greatest of the largest other index in its own group, the largest index of the groups
  // below it and the largest index of the longer literals. Example: "ab" at 0 and 2 with "a" at 1:
  // member 2 gets max(0, 1) = 1, member 0 gets 2, and "a" gets 2.
  const auto close = [&] {
    const Group g = open.back();
    open.pop_back();
    const unsigned last = order[g.end - 1];
    for (std::size_t k = g.begin; k < g.end; ++k) {
      const unsigned i = order[k];
      const unsigned same = g.end - g.begin < 2 ? kNone : i == last ? order[g.end - 2] : last;
      out.lastRelated[i] = greater(same, greater(g.prefixes, g.longer));
      out.overlaps[i] = g.overlaps;
    }
    // Every literal this group begins also begins with the prefix below it, so its longer ones and
    // its own last index pass down.
    if (!open.empty()) open.back().longer = greater(open.back().longer, greater(g.longer, last));
  };
  for (std::size_t k = 0; k < order.size();) {
    const std::string_view text = literals[order[k]];
    std::size_t end = k + 1;
    while (end < order.size() && literals[order[end]] == text) ++end;
    // By the sort order, a group that does not begin this text begins no later text either, so it
    // is closed for good.
    while (!open.empty() && !text.starts_with(literals[order[open.back().begin]])) {
      ++out.work;
      close();
    }
    // The largest index of all open groups, carried down the stack so that finding it costs one
    // step.
    Group g{k, end, open.empty() ? kNone : greater(open.back().prefixes, order[open.back().end - 1]), kNone,
            end - k > 1};
    for (Group& shorter : open) {
      ++out.work;
      const std::string_view prefix = literals[order[shorter.begin]];
      // Equal literals are grouped, so text is longer than prefix here and text[prefix.size()] is
      // in range.
      if (!endsInWord(prefix) || !isWordChar(text[prefix.size()])) shorter.overlaps = g.overlaps = true;
    }
    open.push_back(g);
    out.work += end - k;
    k = end;
  }
  while (!open.empty()) close();
  return out;
}

// A list, a primitive or a type without definition gives false; a tagged type with no alternatives
// gives true.
bool absentOnly(const TypeRef& t) {
  const TypeDefBody* b = firstDefinition(t);
  const auto* normal = b != nullptr ? std::get_if<TypeDefNormal>(&b->base()) : nullptr;
  if (normal == nullptr) return false;
  for (const auto& [tag, fields] : normal->alternatives)
    if (readLiteral(getTagLiteral(tag)).empty()) return false;
  return true;
}

bool isSelfFirst(const TypeRef& t, const Alternative& a) {
  const auto& [tag, fields] = a;
  // The null check keeps two types without definition from counting as the same.
  return readLiteral(getTagLiteral(tag)).empty() && !fields.empty() &&
         firstDefinition(getType(fields.front())) == firstDefinition(t) && firstDefinition(t) != nullptr;
}

bool isLeftRecursive(const TypeRef& t, const Alternative& a) {
  // A self-first alternative with one field and no postfix reads just as its field, so it does not
  // count as left-recursive.
  return isSelfFirst(t, a) && (a.second.size() >= 2 || !readLiteral(getFieldPostfix(a.second.front())).empty());
}

std::uint64_t forEachComponent(const std::vector<std::vector<std::uint32_t>>& edges,
                               const std::function<void(std::span<const std::uint32_t>)>& finish) {
  constexpr std::uint32_t kUnseen = ~std::uint32_t{0};
  const std::size_t n = edges.size();
  // order holds each node's discovery number, kUnseen until found, and low its lowlink; calls
  // takes the place of recursion, each entry keeping the next edge of its node.
  std::vector<std::uint32_t> order(n, kUnseen), low(n, 0);
  std::vector<bool> done(n, false);
  std::vector<std::uint32_t> open;                           // nodes of unfinished components
  std::vector<std::pair<std::uint32_t, std::size_t>> calls;  // node, next edge
  std::uint32_t count = 0;
  std::uint64_t work = 0;
  for (std::uint32_t root = 0; root < n; ++root) {
    if (order[root] != kUnseen) continue;
    order[root] = low[root] = count++;
    open.push_back(root);
    calls.emplace_back(root, 0);
    while (!calls.empty()) {
      auto& [v, next] = calls.back();
      // One step per visit to the top of calls: once per edge followed and once per node finished.
      ++work;
      if (next < edges[v].size()) {
        const std::uint32_t w = edges[v][next++];
        if (order[w] == kUnseen) {
          order[w] = low[w] = count++;
          open.push_back(w);
          calls.emplace_back(w, 0);
        } else if (!done[w]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      const std::uint32_t node = v;
      calls.pop_back();
      // Returning from a call passes the child's lowlink to its caller.
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[node]);
      // Only the root of a component keeps low equal to its order; the other members stay on open
      // until the root finishes.
      if (low[node] != order[node]) continue;
      // The component is the root and every node pushed on open after it; done then keeps later
      // edges into them from lowering any lowlink.
      const auto first = std::find(open.rbegin(), open.rend(), node).base() - 1;
      for (auto m = first; m != open.end(); ++m) done[*m] = true;
      finish(std::span<const std::uint32_t>(&*first, static_cast<std::size_t>(open.end() - first)));
      open.erase(first, open.end());
    }
  }
  return work;
}

const First* FirstSets::known(const TypeDefBody* b) const {
  // Null when b was not solved by this object; textStart is not looked at here.
  const auto it = solved_.find(b);
  return it == solved_.end() ? nullptr : &it->second;
}

First FirstSets::ofType(const TypeRef& t) {
  // Only a definition with neither textStart facts nor an entry in solved_ is solved, so each is
  // solved once per object; compute then reads the answer.
  if (const TypeDefBody* b = firstDefinition(t); b != nullptr && !b->textStart.known && known(b) == nullptr) solve(b);
  return compute(t);
}

First FirstSets::ofFields(std::span<const FieldSpec> fields) {
  // The results are dropped: the calls make sure each field's definition is solved before
  // computeFields reads it.
  for (const FieldSpec& f : fields) ofType(getType(f));
  return computeFields(fields);
}

// The least fixpoint over the definitions that can stand first in the text
// of `root` and are not decided yet: first which of them may be empty (an
// alternative without literal whose fields may all be, without postfix),
// then the characters, by the components of the graph of the fields that
// may stand first, each component after those it reaches.
void FirstSets::solve(const TypeDefBody* root) {
  // nodes grows as nodeOf finds definitions, so the loops over nodes.size() below also visit those
  // found while they run.
  std::vector<const TypeDefBody*> nodes{root};
  std::unordered_map<const TypeDefBody*, std::uint32_t> node{{root, 0}};
  // The node of a field's definition when it is being decided here.
  const auto nodeOf = [&](const TypeRef& t) -> std::uint32_t {
    const TypeDefBody* b = firstDefinition(t);
    // Primitives, types without definition and decided definitions are not nodes; their facts come
    // from compute.
    if (b == nullptr || b->textStart.known || known(b) != nullptr) return ~std::uint32_t{0};
    const auto [it, added] = node.emplace(b, static_cast<std::uint32_t>(nodes.size()));
    if (added) nodes.push_back(b);
    return it->second;
  };
  constexpr std::uint32_t kOutside = ~std::uint32_t{0};
  // Which nodes may be empty: an alternative waits for its fields that
  // are being decided; when none is left, its definition may be empty.
  std::vector<bool> nullable;
  std::vector<std::uint32_t> waiting;               // per alternative: its fields not yet empty
  std::vector<std::uint32_t> owner;                 // per alternative: its node
  std::vector<std::vector<std::uint32_t>> waiters;  // per node: alternatives with a field of it
  std::vector<std::uint32_t> empty;                 // nodes found empty, their waiters not yet told
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    ++work_;
    nullable.push_back(false);
    // Resized on each pass because nodeOf may have added nodes.
    waiters.resize(nodes.size());
    const TypeDefBody* b = nodes[i];
    if (const auto* c = std::get_if<TypeDefContainer>(&b->base())) {
      nodeOf(getType(c->element));
      // A list counts as possibly empty; its element is only registered as a node here, so its
      // characters can be taken below.
      nullable[i] = true;
      empty.push_back(i);
      continue;
    }
    for (const auto& [tag, fields] : std::get<TypeDefNormal>(b->base()).alternatives) {
      // An alternative with a literal is never empty, so it waits for nothing.
      if (!readLiteral(getTagLiteral(tag)).empty()) continue;
      const auto alternative = static_cast<std::uint32_t>(waiting.size());
      std::uint32_t count = 0;
      bool never = false;
      for (const FieldSpec& f : fields) {
        ++work_;
        const std::uint32_t at = nodeOf(getType(f));
        if (at != kOutside) {
          waiters.resize(nodes.size());
          waiters[at].push_back(alternative);
          ++count;
        } else if (!compute(getType(f)).nullable) {
          never = true;
        }
        never = never || !readLiteral(getFieldPostfix(f)).empty();
      }
      // The extra count, which no node takes away, keeps an alternative with a never-empty outside
      // field or a postfix from reaching zero. Example: a node field and a string field give 2,
      // and the node's becoming empty only brings it to 1.
      waiting.push_back(never ? 1 + count : count);
      owner.push_back(i);
      if (waiting.back() == 0 && !nullable[i]) {
        nullable[i] = true;
        empty.push_back(i);
      }
    }
  }
  waiters.resize(nodes.size());
  // Each node enters empty at most once, guarded by nullable, so each waiter entry is visited
  // once.
  while (!empty.empty()) {
    const std::uint32_t v = empty.back();
    empty.pop_back();
    for (const std::uint32_t alternative : waiters[v]) {
      ++work_;
      if (--waiting[alternative] == 0 && !nullable[owner[alternative]]) {
        nullable[owner[alternative]] = true;
        empty.push_back(owner[alternative]);
      }
    }
  }

  // The characters of each node's own, and the nodes whose characters it
  // takes: the fields read until one that may not be empty or a postfix.
  std::vector<First> own(nodes.size());
  std::vector<std::vector<std::uint32_t>> takes(nodes.size());
  // Returns whether t may be empty, so the caller goes on to the next field; a node only records
  // an edge, as its characters are known once its component is solved.
  const auto take = [&](std::uint32_t i, const TypeRef& t) {
    ++work_;
    const std::uint32_t at = nodeOf(t);
    if (at != kOutside) {
      takes[i].push_back(at);
      return static_cast<bool>(nullable[at]);
    }
    const First outside = compute(t);
    own[i].chars |= outside.chars;
    return outside.nullable;
  };
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    own[i].nullable = nullable[i];
    if (const auto* c = std::get_if<TypeDefContainer>(&nodes[i]->base())) {
      take(i, getType(c->element));
      own[i].chars.set('[');
      continue;
    }
    // Every tagged definition may begin with '(' or with the first character of kAbsent.
    own[i].chars.set('(');
    own[i].chars.set(static_cast<unsigned char>(kAbsent.front()));
    for (const auto& [tag, fields] : std::get<TypeDefNormal>(nodes[i]->base()).alternatives) {
      if (const std::string_view literal = readLiteral(getTagLiteral(tag)); !literal.empty()) {
        own[i].chars.set(static_cast<unsigned char>(literal.front()));
        continue;
      }
      for (const FieldSpec& f : fields) {
        // The scan stops at the first field that cannot be empty; a postfix after an empty field
        // may stand first, so its first character is added and the scan ends there.
        if (!take(i, getType(f))) break;
        if (const std::string_view postfix = readLiteral(getFieldPostfix(f)); !postfix.empty()) {
          own[i].chars.set(static_cast<unsigned char>(postfix.front()));
          break;
        }
      }
    }
  }
  // Components come after every component they take from, so an edge leaving the component finds
  // its target in solved_, while edges inside it are covered by the union of the members' own
  // characters. Each member gets the union but keeps its own nullable.
  work_ += forEachComponent(takes, [&](std::span<const std::uint32_t> members) {
    CharSet chars;
    for (const std::uint32_t m : members) {
      chars |= own[m].chars;
      for (const std::uint32_t w : takes[m])
        if (const auto it = solved_.find(nodes[w]); it != solved_.end()) chars |= it->second.chars;
    }
    for (const std::uint32_t m : members) solved_[nodes[m]] = First{chars, own[m].nullable};
  });
}

// A definition neither in textStart nor in solved_, or any other type, gives no characters and not
// nullable.
First FirstSets::compute(const TypeRef& t) const {
  First out;
  if (std::holds_alternative<TypePrimInt>(t)) {
    for (const char c : std::string_view("+-0123456789(")) out.chars.set(static_cast<unsigned char>(c));
  } else if (std::holds_alternative<TypePrimString>(t)) {
    out.chars.set('"');
    out.chars.set('(');
  } else if (const TypeDefBody* b = firstDefinition(t)) {
    // Facts decided for the run come before those solved by this object.
    if (b->textStart.known) return First{b->textStart.chars, b->textStart.nullable};
    if (const First* f = known(b)) return *f;
  }
  return out;
}

// The characters of the fields up to and including the first that cannot be empty, or up to a
// postfix, whose first character ends the set; only a run of empty-capable fields without
// postfixes, or no fields, is nullable.
First FirstSets::computeFields(std::span<const FieldSpec> fields) const {
  First out;
  for (const FieldSpec& f : fields) {
    const First field = compute(getType(f));
    out.chars |= field.chars;
    if (!field.nullable) return out;
    const std::string_view postfix = readLiteral(getFieldPostfix(f));
    if (!postfix.empty()) {
      out.chars.set(static_cast<unsigned char>(postfix.front()));
      return out;
    }
  }
  out.nullable = true;
  return out;
}

std::uint64_t answerFirstSets(std::span<const TypeDefSpec> defs) {
  FirstSets first;
  // The first pass solves everything; the second only reads solved_, and writes textStart just for
  // the body that firstDefinition picks for its type, so a repeated definition's body stays
  // untouched.
  for (const TypeDefSpec& d : defs) first.ofType(d.type);
  for (const TypeDefSpec& d : defs) {
    const First f = first.ofType(d.type);
    if (firstDefinition(d.type) == &d.body) d.body.textStart = TextStartFacts{f.chars, f.nullable, true};
  }
  return first.work();
}

Dispatch dispatchOf(const TypeRef& t, const std::vector<Alternative>& alternatives, FirstSets& first) {
  Dispatch d;
  // The index one past the last alternative stands for a parenthesised value.
  const unsigned paren = static_cast<unsigned>(alternatives.size());
  d.checksFollow.assign(alternatives.size(), false);
  std::vector<std::string_view> literals;
  std::vector<First> starts;
  for (const auto& alternative : alternatives) {
    literals.push_back(readLiteral(getTagLiteral(alternative.first)));
    // An alternative with a literal dispatches on its first character, so its start set stays
    // empty.
    starts.push_back(literals.back().empty() ? first.ofFields(alternative.second) : First{});
    if (!literals.back().empty() && literals.back().front() == '(') d.parenLiteral = true;
  }
  const LiteralRelations relations = relateLiterals(literals);
  std::map<std::vector<unsigned>, unsigned> index;
  for (unsigned c = 0; c < 256; ++c) {
    std::vector<unsigned> list;
    for (unsigned i = 0; i < alternatives.size(); ++i) {
      // Self-first alternatives can only extend a value, never begin one, so they stand in no
      // list.
      if (isSelfFirst(t, alternatives[i])) continue;
      // A literal-less alternative whose fields may all be empty stands in the list of every
      // character.
      const bool begins = literals[i].empty() ? starts[i].nullable || starts[i].chars.test(c)
                                              : static_cast<unsigned char>(literals[i].front()) == c;
      if (begins) list.push_back(i);
    }
    if (d.parenLiteral && c == '(') list.push_back(paren);
    // An alternative with a literal stands in the list of its first
    // character only, beside every literal that overlaps it.
    const bool others =
        std::any_of(list.begin(), list.end(), [&](unsigned j) { return j == paren || literals[j].empty(); });
    for (const unsigned i : list)
      if (i != paren && !literals[i].empty() && !alternatives[i].second.empty())
        d.checksFollow[i] = others || relations.overlaps[i];
    // Equal lists are stored once and listOf points at the shared one: all characters that begin
    // no alternative share one empty list.
    const auto [it, added] = index.emplace(list, static_cast<unsigned>(d.lists.size()));
    if (added) d.lists.push_back(list);
    d.listOf[c] = it->second;
  }
  return d;
}

}  // namespace kelvarn::textform
