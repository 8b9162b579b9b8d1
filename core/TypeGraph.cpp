// The graph of the definitions and the walk over its strongly connected
// components that answers, per type, whether its values nest without bound
// and whether they nest shallowly enough for plain calls.
#include "core/TypeGraph.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr std::uint32_t kNone = ~std::uint32_t{0};
// The height of a type whose values nest deeper than kShallowLevels, or
// without bound, or that holds a type without definition.
constexpr int kDeep = kShallowLevels + 1;

// The graph with the definitions as nodes: for each, the nodes of the
// defined types of its fields (one edge per field, in order), and whether a
// field names a type without definition.
struct Graph {
  std::vector<std::uint32_t> first;  // node i's edges: to[first[i] .. first[i + 1])
  std::vector<std::uint32_t> to;
  std::vector<bool> holdsUndefined;
  std::uint64_t visits = 0;

  std::size_t size() const { return holdsUndefined.size(); }
  std::span<const std::uint32_t> edges(std::uint32_t v) const {
    return std::span<const std::uint32_t>(to).subspan(first[v], first[v + 1] - first[v]);
  }
};

Graph buildGraph(std::span<TypeDefSpec> defs) {
  Graph g;
  std::unordered_map<const TypeDefBody*, std::uint32_t> node;
  node.reserve(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i) node.emplace(&defs[i].body, static_cast<std::uint32_t>(i));
  g.holdsUndefined.assign(defs.size(), false);
  g.first.reserve(defs.size() + 1);
  const auto addField = [&](std::size_t from, const FieldSpec& f) {
    ++g.visits;
    if (isPrimitiveType(getType(f))) return;
    const TypeDefBody* body = firstDefinition(getType(f));
    const auto at = body == nullptr ? node.end() : node.find(body);
    if (at == node.end())
      g.holdsUndefined[from] = true;
    else
      g.to.push_back(at->second);
  };
  for (std::size_t i = 0; i < defs.size(); ++i) {
    ++g.visits;
    g.first.push_back(static_cast<std::uint32_t>(g.to.size()));
    if (const auto* normal = std::get_if<TypeDefNormal>(&defs[i].body)) {
      for (const Alternative& a : normal->alternatives)
        for (const FieldSpec& f : a.second) addField(i, f);
    } else {
      addField(i, std::get<TypeDefContainer>(defs[i].body).element);
    }
  }
  g.first.push_back(static_cast<std::uint32_t>(g.to.size()));
  return g;
}

// Tarjan's strongly connected components, with the pending calls on the
// heap. A component is finished only after every component it reaches, so
// its facts are decided from theirs when it is finished.
class Components {
 public:
  explicit Components(Graph& g)
      : g_(g),
        index_(g.size(), kNone),
        low_(g.size(), 0),
        component_(g.size(), kNone),
        unbounded_(g.size(), false),
        height_(g.size(), 0) {}

  void run() {
    for (std::uint32_t root = 0; root < g_.size(); ++root)
      if (index_[root] == kNone) from(root);
  }

  bool unbounded(std::uint32_t v) const { return unbounded_[v]; }
  int height(std::uint32_t v) const { return height_[v]; }

 private:
  struct Call {
    std::uint32_t node;
    std::uint32_t edge;  // the next of its edges to follow
  };

  void enter(std::uint32_t v) {
    ++g_.visits;
    index_[v] = low_[v] = next_++;
    stack_.push_back(v);
    calls_.push_back({v, g_.first[v]});
  }

  void from(std::uint32_t root) {
    enter(root);
    while (!calls_.empty()) {
      Call& call = calls_.back();
      const std::uint32_t v = call.node;
      if (call.edge < g_.first[v + 1]) {
        ++g_.visits;
        const std::uint32_t w = g_.to[call.edge++];
        if (index_[w] == kNone)
          enter(w);
        else if (component_[w] == kNone)
          low_[v] = std::min(low_[v], index_[w]);
        continue;
      }
      calls_.pop_back();
      if (!calls_.empty()) low_[calls_.back().node] = std::min(low_[calls_.back().node], low_[v]);
      if (low_[v] == index_[v]) finish(v);
    }
  }

  // Takes the component whose first node is `v` off the stack and decides
  // its facts: it nests without bound when it is a loop or reaches a type
  // that does; its height is one more than its fields' highest.
  void finish(std::uint32_t v) {
    const auto begin = std::find(stack_.rbegin(), stack_.rend(), v).base() - 1;
    const std::span<const std::uint32_t> members(&*begin, static_cast<std::size_t>(stack_.end() - begin));
    const std::uint32_t id = v;
    for (const std::uint32_t m : members) component_[m] = id;
    bool loop = members.size() > 1, unbounded = false;
    int height = 1;
    for (const std::uint32_t m : members) {
      if (g_.holdsUndefined[m]) height = kDeep;
      for (const std::uint32_t w : g_.edges(m)) {
        ++g_.visits;
        if (component_[w] == id) {
          loop = true;
        } else {
          unbounded = unbounded || unbounded_[w];
          height = std::max(height, std::min(kDeep, height_[w] + 1));
        }
      }
    }
    for (const std::uint32_t m : members) {
      unbounded_[m] = loop || unbounded;
      height_[m] = loop ? kDeep : height;
    }
    stack_.erase(begin, stack_.end());
  }

  Graph& g_;
  std::vector<std::uint32_t> index_, low_, component_;
  std::vector<bool> unbounded_;
  std::vector<int> height_;
  std::vector<std::uint32_t> stack_;
  std::vector<Call> calls_;
  std::uint32_t next_ = 0;
};

// Whether the types below `v`, level by level (each type once per level),
// have at most kShallowLooks fields of defined types, `v` itself counted as
// one look. Only asked of a type of height at most kShallowLevels, whose
// levels end there.
class ShallowLooks {
 public:
  explicit ShallowLooks(Graph& g) : g_(g), mark_(g.size(), 0) {}

  bool within(std::uint32_t v) {
    int looks = 1;
    level_.assign(1, v);
    while (!level_.empty()) {
      ++stamp_;
      below_.clear();
      for (const std::uint32_t u : level_) {
        const auto edges = g_.edges(u);
        looks += static_cast<int>(edges.size());
        if (looks > kShallowLooks) return false;
        for (const std::uint32_t w : edges) {
          ++g_.visits;
          if (mark_[w] != stamp_) {
            mark_[w] = stamp_;
            below_.push_back(w);
          }
        }
      }
      level_.swap(below_);
    }
    return true;
  }

 private:
  Graph& g_;
  std::vector<std::uint64_t> mark_;
  std::uint64_t stamp_ = 0;
  std::vector<std::uint32_t> level_, below_;
};

}  // namespace

std::uint64_t answerTypeGraph(std::span<TypeDefSpec> defs) {
  Graph g = buildGraph(defs);
  Components components(g);
  components.run();
  ShallowLooks shallow(g);
  for (std::uint32_t v = 0; v < defs.size(); ++v) {
    TypeGraphFacts& facts = defs[v].body.graph;
    facts.nestsWithoutBound = components.unbounded(v);
    facts.nestsShallow = components.height(v) <= kShallowLevels && shallow.within(v);
  }
  return g.visits;
}

bool nestsWithoutBound(const TypeRef& t) {
  const TypeDefBody* body = firstDefinition(t);
  return body != nullptr && body->graph.nestsWithoutBound;
}

bool nestsShallow(const TypeRef& t) {
  const TypeDefBody* body = firstDefinition(t);
  return body != nullptr && body->graph.nestsShallow;
}

bool walksValues(const TypeRef& t) { return std::holds_alternative<TypeName>(t) && !nestsShallow(t); }

}  // namespace kelvarn
