// Which types read by the per-type steps before the automaton: those whose
// text is decided at its first token, through every type they reach.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/TypeQueries.hpp"
#include "emitters/text/ReaderTables.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textform {

namespace {

// A literal that the steps and the automaton's scanner take alike wherever
// it may stand: not empty, and beginning with no character that another
// token may begin with there (a number, a string, a list's brackets, a
// parenthesis, which the automaton takes as the literal where it acts on
// one, and the steps would not), nor with the word NULL.
bool plainLiteral(std::string_view literal) {
  if (literal.empty()) return false;
  const char c = literal.front();
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '"' || c == '[' || c == ']' || c == '(' || c == ')')
    return false;
  return !literalsOverlap(literal, kAbsent);
}

// Whether the type itself, its fields and element aside, is decided at its
// first token: every alternative begins with a plain literal that no other
// one overlaps, so that NULL is its absent value, no alternative begins with
// another value, and the literal alone chooses; its postfixes are plain.
bool decidedAtFirst(const TypeDefBody& b) {
  const auto* normal = std::get_if<TypeDefNormal>(&b.base());
  if (normal == nullptr) return true;  // a list: "[" then elements up to "]"
  std::vector<std::string_view> literals;
  for (const auto& [tag, fields] : normal->alternatives) {
    const std::string_view literal = readLiteral(getTagLiteral(tag));
    if (!plainLiteral(literal)) return false;
    literals.push_back(literal);
    for (const FieldSpec& f : fields) {
      const std::string_view postfix = readLiteral(getFieldPostfix(f));
      if (!postfix.empty() && !plainLiteral(postfix)) return false;
    }
  }
  const std::vector<bool> overlaps = relateLiterals(literals).overlaps;
  return std::none_of(overlaps.begin(), overlaps.end(), [](bool o) { return o; });
}

}  // namespace

void notePredictiveReaders(const std::vector<TypeDefSpec>& defs) {
  // The types each type's fields and element reach directly, by first
  // definition; a type is read predictively when no type it reaches (itself
  // included) fails decidedAtFirst: the failures spread back along the
  // edges, each edge once.
  std::unordered_map<const TypeDefBody*, std::vector<const TypeDefBody*>> users;
  std::vector<const TypeDefBody*> failed;
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    d.body.textReader.predictive = d.body.textReader.startState >= 0;
    auto reach = [&](const FieldSpec& f) {
      if (const TypeDefBody* to = firstDefinition(getType(f)); to != nullptr) users[to].push_back(&d.body);
    };
    if (const auto* c = std::get_if<TypeDefContainer>(&d.body.base())) {
      reach(c->element);
    } else {
      for (const auto& [tag, fields] : std::get<TypeDefNormal>(d.body.base()).alternatives)
        for (const FieldSpec& f : fields) reach(f);
    }
    if (!d.body.textReader.predictive || !decidedAtFirst(d.body)) failed.push_back(&d.body);
  }
  for (const TypeDefBody* b : failed) b->textReader.predictive = false;
  while (!failed.empty()) {
    const TypeDefBody* b = failed.back();
    failed.pop_back();
    const auto it = users.find(b);
    if (it == users.end()) continue;
    for (const TypeDefBody* user : it->second)
      if (user->textReader.predictive) {
        user->textReader.predictive = false;
        failed.push_back(user);
      }
  }
}

}  // namespace kelvarn::textform
