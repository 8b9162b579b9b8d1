// Which element types a list reader may read in a loop, decided once per definition.
#include "emitters/text/ReadsOneWay.hpp"

#include <atomic>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// The answer kept with a definition: 0 not decided yet, 1 one-way, 2 not.
// Emissions of several types may decide the same definition at once; each
// writes the same answer.
signed char loadMemo(const TypeDefBody& b) {
  return std::atomic_ref<signed char>(b.readsOneWayMemo).load(std::memory_order_relaxed);
}
void storeMemo(const TypeDefBody& b, signed char v) {
  std::atomic_ref<signed char>(b.readsOneWayMemo).store(v, std::memory_order_relaxed);
}

// The search behind readsOneWay. `visited` holds every definition met so
// far, `path` the definitions being decided. A definition decided before
// answers at once; a definition met again counts as one-way here, which is
// only right for the outermost call: readsOneWay stores no other result.
bool readsOneWayFrom(const TypeRef& t, std::unordered_set<const TypeDefBody*>& visited,
                     std::vector<const TypeDefBody*>& path) {
  const TypeDefBody* body = firstDefinition(t);
  if (body == nullptr) return !std::holds_alternative<TypeName>(t);
  if (const signed char memo = loadMemo(*body)) return memo == 1;
  if (!visited.insert(body).second) return true;
  path.push_back(body);
  bool ok = true;
  if (const auto* c = std::get_if<TypeDefContainer>(&body->base())) {
    ok = readsOneWayFrom(getType(c->element), visited, path);
  } else {
    const auto& alternatives = std::get<TypeDefNormal>(body->base()).alternatives;
    for (std::size_t i = 0; ok && i < alternatives.size(); ++i) {
      const std::string& a = getTagLiteral(alternatives[i].first);
      for (std::size_t j = i + 1; ok && j < alternatives.size(); ++j) {
        const std::string& b = getTagLiteral(alternatives[j].first);
        if (a.compare(0, b.size(), b) == 0 || b.compare(0, a.size(), a) == 0) ok = false;
      }
      for (const auto& f : alternatives[i].second)
        if (ok && !readsOneWayFrom(getType(f), visited, path)) ok = false;
    }
  }
  if (ok) path.pop_back();
  return ok;
}

}  // namespace

// A type met again while it is being decided counts as one-way: each
// nesting reads a literal or a bracket more, so the claim holds by induction
// over the nesting. So `t` is one-way exactly when no definition it reaches
// has two overlapping literals: when it is, so is every definition met on the
// way, and when it is not, so is every definition on the path to the one
// that has them. Both are stored.
bool readsOneWay(const TypeRef& t) {
  std::unordered_set<const TypeDefBody*> visited;
  std::vector<const TypeDefBody*> path;
  const bool ok = readsOneWayFrom(t, visited, path);
  if (ok)
    for (const TypeDefBody* b : visited) storeMemo(*b, 1);
  else
    for (const TypeDefBody* b : path) storeMemo(*b, 2);
  return ok;
}

}  // namespace kelvarn
