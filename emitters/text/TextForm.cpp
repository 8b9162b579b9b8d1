// What the text form of a type looks like to its reader.
#include "emitters/text/TextForm.hpp"

#include <cctype>
#include <set>
#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn::textform {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The definitions whose FIRST sets the FIRST set of `root` depends on: those
// that can stand first in its text (field types of alternatives without
// literal, list elements), transitively.
std::vector<const TypeDefBody*> firstClosure(const TypeDefBody* root) {
  std::vector<const TypeDefBody*> order{root};
  std::set<const TypeDefBody*> seen{root};
  auto visit = [&](const TypeRef& t) {
    const TypeDefBody* b = firstDefinition(t);
    if (b != nullptr && seen.insert(b).second) order.push_back(b);
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (const auto* c = std::get_if<TypeDefContainer>(&order[i]->base())) {
      visit(getType(c->element));
      continue;
    }
    for (const auto& [tag, fields] : std::get<TypeDefNormal>(order[i]->base()).alternatives)
      if (readLiteral(getTagLiteral(tag)).empty())
        for (const FieldSpec& f : fields) visit(getType(f));
  }
  return order;
}

}  // namespace

std::string_view readLiteral(std::string_view literal) {
  while (!literal.empty() && isSpace(literal.front())) literal.remove_prefix(1);
  return literal;
}

bool endsInWord(std::string_view literal) { return !literal.empty() && isWordChar(literal.back()); }

bool literalsOverlap(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (a.empty() || b.substr(0, a.size()) != a) return false;
  return a.size() == b.size() || !endsInWord(a) || !isWordChar(b[a.size()]);
}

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
  return readLiteral(getTagLiteral(tag)).empty() && !fields.empty() &&
         firstDefinition(getType(fields.front())) == firstDefinition(t) && firstDefinition(t) != nullptr;
}

bool isLeftRecursive(const TypeRef& t, const Alternative& a) {
  return isSelfFirst(t, a) && (a.second.size() >= 2 || !readLiteral(getFieldPostfix(a.second.front())).empty());
}

First FirstSets::ofType(const TypeRef& t) {
  if (const TypeDefBody* b = firstDefinition(t); b != nullptr && !solved_.contains(b)) solve(b);
  return compute(t);
}

First FirstSets::ofFields(std::span<const FieldSpec> fields) {
  for (const FieldSpec& f : fields) ofType(getType(f));
  return computeFields(fields);
}

// Kleene iteration over the closure: every set starts empty and grows until
// none changes. Sets solved before stay as they are.
void FirstSets::solve(const TypeDefBody* root) {
  std::map<const TypeDefBody*, First> sets;
  const std::vector<const TypeDefBody*> closure = firstClosure(root);
  for (const TypeDefBody* b : closure)
    if (const auto it = solved_.find(b); it != solved_.end()) sets[b] = it->second;
  current_ = &sets;
  for (bool changed = true; changed;) {
    changed = false;
    for (const TypeDefBody* b : closure) {
      if (solved_.contains(b)) continue;
      First next;
      if (const auto* c = std::get_if<TypeDefContainer>(&b->base())) {
        next = compute(getType(c->element));
        next.chars.set('[');
        next.nullable = true;
      } else {
        next.chars.set('(');
        next.chars.set(static_cast<unsigned char>(kAbsent.front()));
        for (const auto& [tag, fields] : std::get<TypeDefNormal>(b->base()).alternatives) {
          const std::string_view literal = readLiteral(getTagLiteral(tag));
          if (!literal.empty()) {
            next.chars.set(static_cast<unsigned char>(literal.front()));
            continue;
          }
          const First f = computeFields(fields);
          next.chars |= f.chars;
          next.nullable = next.nullable || f.nullable;
        }
      }
      if (sets[b] != next) {
        sets[b] = next;
        changed = true;
      }
    }
  }
  current_ = nullptr;
  solved_.insert(sets.begin(), sets.end());
}

First FirstSets::compute(const TypeRef& t) {
  First out;
  if (std::holds_alternative<TypePrimInt>(t)) {
    for (const char c : std::string_view("+-0123456789(")) out.chars.set(static_cast<unsigned char>(c));
  } else if (std::holds_alternative<TypePrimString>(t)) {
    out.chars.set('"');
    out.chars.set('(');
  } else if (const TypeDefBody* b = firstDefinition(t)) {
    if (current_ != nullptr)
      if (const auto it = current_->find(b); it != current_->end()) return it->second;
    if (const auto it = solved_.find(b); it != solved_.end()) return it->second;
  }
  return out;
}

First FirstSets::computeFields(std::span<const FieldSpec> fields) {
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

Dispatch dispatchOf(const TypeRef& t, const std::vector<Alternative>& alternatives, FirstSets& first) {
  Dispatch d;
  const unsigned paren = static_cast<unsigned>(alternatives.size());
  d.checksFollow.assign(alternatives.size(), false);
  std::vector<std::string_view> literals;
  std::vector<First> starts;
  for (const auto& alternative : alternatives) {
    literals.push_back(readLiteral(getTagLiteral(alternative.first)));
    starts.push_back(literals.back().empty() ? first.ofFields(alternative.second) : First{});
    if (!literals.back().empty() && literals.back().front() == '(') d.parenLiteral = true;
  }
  std::map<std::vector<unsigned>, unsigned> index;
  for (unsigned c = 0; c < 256; ++c) {
    std::vector<unsigned> list;
    for (unsigned i = 0; i < alternatives.size(); ++i) {
      if (isSelfFirst(t, alternatives[i])) continue;
      const bool begins = literals[i].empty() ? starts[i].nullable || starts[i].chars.test(c)
                                              : static_cast<unsigned char>(literals[i].front()) == c;
      if (begins) list.push_back(i);
    }
    if (d.parenLiteral && c == '(') list.push_back(paren);
    for (const unsigned i : list) {
      if (i == paren || literals[i].empty() || alternatives[i].second.empty()) continue;
      for (const unsigned j : list)
        if (j != i && (j == paren || literals[j].empty() || literalsOverlap(literals[i], literals[j])))
          d.checksFollow[i] = true;
    }
    const auto [it, added] = index.emplace(list, static_cast<unsigned>(d.lists.size()));
    if (added) d.lists.push_back(list);
    d.listOf[c] = it->second;
  }
  return d;
}

}  // namespace kelvarn::textform
