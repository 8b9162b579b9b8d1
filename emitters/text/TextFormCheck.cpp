// The check of the text form of the definitions.
#include "emitters/text/TextFormCheck.hpp"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/AlikeValues.hpp"
#include "emitters/text/TextForm.hpp"
#include "emitters/text/TextGrammar.hpp"

namespace kelvarn::textform {

namespace {

bool isTagged(const TypeRef& t) {
  const TypeDefBody* b = firstDefinition(t);
  return b != nullptr && std::holds_alternative<TypeDefNormal>(b->base());
}

// An alternative without literal and without fields: its values print as
// nothing but a blank.
bool printsAsNothing(const Alternative& a) { return readLiteral(getTagLiteral(a.first)).empty() && a.second.empty(); }

const Alternative* nothingAlternative(const TypeRef& t) {
  const TypeDefBody* b = firstDefinition(t);
  if (b == nullptr) return nullptr;
  if (const auto* n = std::get_if<TypeDefNormal>(&b->base()))
    for (const auto& a : n->alternatives)
      if (printsAsNothing(a)) return &a;
  return nullptr;
}

// The definitions a value of `b` may end with a value of: the last fields
// without postfix of its alternatives, or a list's elements.
std::vector<const TypeDefBody*> lastSteps(const TypeDefBody& b) {
  if (const auto* c = std::get_if<TypeDefContainer>(&b.base())) return {firstDefinition(getType(c->element))};
  std::vector<const TypeDefBody*> out;
  for (const auto& [tag, fields] : std::get<TypeDefNormal>(b.base()).alternatives)
    if (!fields.empty() && getLastPostfix(fields).empty()) out.push_back(firstDefinition(getType(fields.back())));
  return out;
}

// The strongly connected components of the graph of the definitions with
// the given steps: the component of each definition.
std::unordered_map<const TypeDefBody*, std::uint32_t> componentsOf(
    const std::vector<TypeDefSpec>& defs, std::vector<const TypeDefBody*> (*steps)(const TypeDefBody&)) {
  std::unordered_map<const TypeDefBody*, std::uint32_t> node, component;
  for (const TypeDefSpec& d : defs) node.emplace(&d.body, static_cast<std::uint32_t>(node.size()));
  std::vector<std::vector<std::uint32_t>> edges(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i)
    for (const TypeDefBody* step : steps(defs[i].body))
      if (const auto it = node.find(step); it != node.end()) edges[i].push_back(it->second);
  std::uint32_t next = 0;
  forEachComponent(edges, [&](std::span<const std::uint32_t> members) {
    for (const std::uint32_t m : members) component.emplace(&defs[m].body, next);
    ++next;
  });
  return component;
}

// Two alternatives whose values print alike: one literal, and fields of the
// same types with the same postfixes.
bool printAlike(const Alternative& a, const Alternative& b) {
  if (readLiteral(getTagLiteral(a.first)) != readLiteral(getTagLiteral(b.first))) return false;
  if (a.second.size() != b.second.size()) return false;
  for (std::size_t k = 0; k < a.second.size(); ++k)
    if (!(getType(a.second[k]) == getType(b.second[k])) ||
        readLiteral(getFieldPostfix(a.second[k])) != readLiteral(getFieldPostfix(b.second[k])))
      return false;
  return true;
}

// How many NULL words a value can print as, when every tagged value in it
// is absent: an absent value prints as one, and a value of an alternative
// without literal whose fields are all tagged and without postfix prints as
// the words of its fields. Counts past kMostWords are not followed.
constexpr std::size_t kMostWords = 32;
using WordCounts = std::bitset<kMostWords + 1>;

// Whether the fields of an alternative run together as NULL words: all of
// them tagged, none with a postfix that the reader would see.
bool allNullWords(const std::vector<FieldSpec>& fields) {
  for (const auto& f : fields)
    if (!isTagged(getType(f)) || !readLiteral(getFieldPostfix(f)).empty()) return false;
  return true;
}

// The counts of NULL words that slots of the given counts, one after
// another, print as; `twice` gets the totals that two different divisions
// among the slots print as.
WordCounts runTogether(const std::vector<WordCounts>& slots, WordCounts* twice = nullptr) {
  std::vector<unsigned> ways{1};  // by total, saturating at 2
  for (const WordCounts& slot : slots) {
    std::vector<unsigned> next(ways.size() + kMostWords, 0);
    for (std::size_t t = 0; t < ways.size(); ++t)
      for (std::size_t c = 1; c <= kMostWords; ++c)
        if (ways[t] != 0 && slot[c]) next[t + c] = std::min(2u, next[t + c] + ways[t]);
    ways = std::move(next);
  }
  WordCounts totals;
  for (std::size_t t = 1; t < ways.size(); ++t)
    if (ways[t] != 0) {
      if (t <= kMostWords) totals.set(t);
      if (ways[t] > 1 && twice != nullptr) twice->set(std::min(t, kMostWords));
    }
  return totals;
}

class Checker {
 public:
  std::vector<Finding> run(const std::vector<TypeDefSpec>& defs) {
    endsIn_ = componentsOf(defs, lastSteps);
    countNullWords(defs);
    for (const TypeDefSpec& d : defs) {
      if (firstDefinition(d.type) != &d.body) continue;
      if (const auto* n = std::get_if<TypeDefNormal>(&d.body.base())) {
        tagged(d, n->alternatives);
      } else {
        list(d, std::get<TypeDefContainer>(d.body.base()));
      }
    }
    automaton(defs);
    giveExamples();
    return std::move(findings_);
  }

 private:
  void error(const TypeDefSpec& d, const std::string& position, const std::string& message) {
    findings_.push_back({&d, position + ": " + message, true});
  }
  void warn(const TypeDefSpec& d, const std::string& message) {
    findings_.push_back({&d, showPos(d) + ": warning: the text of " + getTypeName(d) + " " + message, false});
  }

  void tagged(const TypeDefSpec& d, const std::vector<Alternative>& alternatives) {
    const std::string type = getTypeName(d);
    // The alternatives by literal and postfixes: only those of one key may
    // print alike.
    std::unordered_map<std::string, std::vector<std::size_t>> byText;
    std::vector<std::size_t> nullWordsOnly, endsInType;
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      std::string key(readLiteral(getTagLiteral(alternatives[i].first)));
      for (const FieldSpec& f : alternatives[i].second) key.append(1, '\0').append(readLiteral(getFieldPostfix(f)));
      byText[key].push_back(i);
      if (readLiteral(getTagLiteral(alternatives[i].first)).empty() && alternatives[i].second.size() > 1 &&
          allNullWords(alternatives[i].second))
        nullWordsOnly.push_back(i);
      if (endsInItsType(d, alternatives[i])) endsInType.push_back(i);
    }
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      const auto& [tag, fields] = alternatives[i];
      const std::string name = getTagName(tag);
      const std::string_view literal = readLiteral(getTagLiteral(tag));
      if (literal.substr(0, kAbsent.size()) == kAbsent &&
          (literal.size() == kAbsent.size() || !std::isalnum(static_cast<unsigned char>(literal[kAbsent.size()]))))
        error(d, showPos(tag),
              "Literal " + showString(std::string(literal)) + " of " + name + " in " + type +
                  " begins with the text of an absent value (" + std::string(kAbsent) + "); change the literal");
      std::string key(literal);
      for (const FieldSpec& f : fields) key.append(1, '\0').append(readLiteral(getFieldPostfix(f)));
      for (const std::size_t j : byText[key])
        if (j > i && printAlike(alternatives[i], alternatives[j]))
          warn(d, "does not tell " + name + " from " + getTagName(alternatives[j].first) +
                      ": their values print alike, and read as " + name);
      if (isLeftRecursive(d.type, alternatives[i]))
        for (const std::size_t k : endsInType) {
          const Alternative& other = alternatives[k];
          warn(d, &other == &alternatives[i]
                      ? "does not tell apart how values of " + name +
                            " nest in one another: a chain of them reads as nested in its last field"
                      : "does not tell apart how values of " + name + " and " + getTagName(other.first) +
                            " nest in one another: " + name + " holding " + getTagName(other.first) + " reads as " +
                            getTagName(other.first) + " holding " + name);
        }
      if (isSelfFirst(d.type, alternatives[i]) && !isLeftRecursive(d.type, alternatives[i]))
        warn(d, "does not show " + name + ": its values print as their field, and are never read");
      else if (literal.empty() && fields.size() == 1 && getFieldPostfix(fields.front()).empty() &&
               isTagged(getType(fields.front())))
        warn(d, "does not tell " + name + " holding an absent value from an absent " + type + ": both print as " +
                    std::string(kAbsent));
      fieldsBeforeOthers(d, name, fields);
      nullWordsRunTogether(d, name, fields);
      if (literal.empty() && fields.size() > 1 && allNullWords(fields))
        for (const std::size_t j : nullWordsOnly)
          if (j > i && (nullWords(fields) & nullWords(alternatives[j].second)).any())
            warn(d, "does not tell " + name + " from " + getTagName(alternatives[j].first) +
                        " where their fields are absent: both print as NULL words alike");
    }
  }

  // The counts of NULL words that the values of each tagged definition can
  // print as, to their fixpoint.
  void countNullWords(const std::vector<TypeDefSpec>& defs) {
    for (const TypeDefSpec& d : defs)
      if (firstDefinition(d.type) == &d.body && std::holds_alternative<TypeDefNormal>(d.body.base()))
        words_[&d.body].set(1);
    for (bool changed = true; changed;) {
      changed = false;
      for (auto& [body, counts] : words_)
        for (const auto& [tag, fields] : std::get<TypeDefNormal>(body->base()).alternatives)
          if (readLiteral(getTagLiteral(tag)).empty() && !fields.empty() && allNullWords(fields)) {
            const WordCounts more = counts | nullWords(fields);
            changed = changed || more != counts;
            counts = more;
          }
    }
  }
  // The counts of NULL words that a value of `a`, which begins with its
  // literal, can end with: its last fields, tagged and without postfix,
  // absent.
  WordCounts tailWords(const Alternative& a) const {
    const auto& fields = a.second;
    std::size_t from = fields.size();
    while (from > 0 && isTagged(getType(fields[from - 1])) && readLiteral(getFieldPostfix(fields[from - 1])).empty())
      --from;
    if (readLiteral(getTagLiteral(a.first)).empty() || from == fields.size()) return {};
    return nullWords(std::span<const FieldSpec>(fields).subspan(from));
  }
  WordCounts nullWords(const TypeRef& t) const {
    const auto it = words_.find(firstDefinition(t));
    return it == words_.end() ? WordCounts{} : it->second;
  }
  WordCounts nullWords(std::span<const FieldSpec> fields) const {
    std::vector<WordCounts> slots;
    for (const auto& f : fields) slots.push_back(nullWords(getType(f)));
    return runTogether(slots);
  }

  // Tagged fields that follow one another without postfix print their
  // absent values as one run of NULL words: where two divisions of the run
  // among the fields print alike, the text does not tell which field holds
  // what.
  void nullWordsRunTogether(const TypeDefSpec& d, const std::string& name, const std::vector<FieldSpec>& fields) {
    for (std::size_t begin = 0; begin < fields.size();) {
      std::size_t end = begin;
      std::vector<WordCounts> slots;
      while (end < fields.size() && isTagged(getType(fields[end]))) {
        slots.push_back(nullWords(getType(fields[end])));
        if (!readLiteral(getFieldPostfix(fields[end++])).empty()) break;
      }
      auto names = [&](std::size_t from) {
        std::string out;
        for (std::size_t k = from; k < end; ++k)
          out += (k == from ? "" : k + 1 == end ? " and " : ", ") + getFieldName(fields[k]);
        return out;
      };
      WordCounts twice;
      runTogether(slots, &twice);
      if (twice.any())
        warn(d, "does not tell apart the fields " + names(begin) + " of " + name +
                    " where they hold absent values: their NULL words run together");
      // A field's value that begins with its literal and ends in absent
      // values, before fields that hold absent values.
      for (std::size_t k = begin; !twice.any() && k + 1 < end; ++k)
        for (const auto& a : std::get<TypeDefNormal>(firstDefinition(getType(fields[k]))->base()).alternatives) {
          std::vector<WordCounts> run(slots.begin() + static_cast<std::ptrdiff_t>(k - begin), slots.end());
          run.front() = tailWords(a);
          runTogether(run, &twice);
          if (twice.any()) {
            warn(d, "does not tell apart the fields " + names(k) + " of " + name + " where " + getFieldName(fields[k]) +
                        " holds " + getTagName(a.first) + " ending in absent values: their NULL words run together");
            break;
          }
        }
      begin = std::max(end, begin + 1);
    }
  }

  // A field whose value may print as nothing, followed without a postfix by
  // a field whose text may begin alike: the text does not tell which field
  // holds what.
  void fieldsBeforeOthers(const TypeDefSpec& d, const std::string& name, const std::vector<FieldSpec>& fields) {
    for (std::size_t k = 0; k + 1 < fields.size(); ++k) {
      const Alternative* nothing = nothingAlternative(getType(fields[k]));
      if (nothing == nullptr || !readLiteral(getFieldPostfix(fields[k])).empty()) continue;
      CharSet shared = first_.ofType(getType(fields[k])).chars & first_.ofType(getType(fields[k + 1])).chars;
      shared.reset('(');
      if (shared.any())
        warn(d, "does not tell apart the fields " + getFieldName(fields[k]) + " and " + getFieldName(fields[k + 1]) +
                    " of " + name + " where " + getFieldName(fields[k]) + " holds " + getTagName(nothing->first) +
                    ", which prints as nothing");
    }
  }

  void list(const TypeDefSpec& d, const TypeDefContainer& c) {
    if (const Alternative* nothing = nothingAlternative(getType(c.element)))
      warn(d, "cannot hold " + getTagName(nothing->first) + ", which prints as nothing: the list ends there");
    const TypeDefBody* element = firstDefinition(getType(c.element));
    if (element == nullptr) return;
    if (const auto* n = std::get_if<TypeDefNormal>(&element->base()))
      for (const auto& [tag, fields] : n->alternatives)
        if (readLiteral(getTagLiteral(tag)).empty() && !fields.empty() && allNullWords(fields) &&
            (nullWords(fields) & ~WordCounts{}.set(1)).any()) {
          warn(d, "does not tell " + getTagName(tag) +
                      " holding absent values from absent elements: both print as NULL words");
          break;
        }
    if (const auto* n = std::get_if<TypeDefNormal>(&element->base()))
      for (const auto& a : n->alternatives)
        if (tailWords(a).count() > 1) {
          warn(d, "does not tell how many absent values end " + getTagName(a.first) +
                      " from the absent elements after it: both print as NULL words");
          break;
        }
    if (const auto* n = std::get_if<TypeDefNormal>(&element->base()))
      for (const auto& [tag, fields] : n->alternatives)
        if (readLiteral(getTagLiteral(tag)).starts_with(']'))
          warn(d, "does not tell " + getTagName(tag) + " from the end of the list: its literal begins with ]");
  }

  // What the checks above do not say of a type, the automaton of the text
  // form finds: a type from whose start it reaches a conflict or two
  // literals that the scanner may take one for the other. The warnings go
  // with the others, in the order of the definitions.
  void automaton(const std::vector<TypeDefSpec>& defs) {
    std::set<const TypeDefSpec*> warned;
    for (const Finding& f : findings_) warned.insert(f.definition);
    std::map<const TypeDefSpec*, std::string> more;
    for (auto& a : findTextAmbiguities(defs, [&](const TypeDefSpec* d) { return warned.contains(d); }))
      if (!warned.contains(a.definition)) {
        if (!a.decided) undecided_.insert(a.definition);
        more.emplace(a.definition, std::move(a.reason));
      }
    if (more.empty()) return;
    // The findings so far are in the order of the definitions.
    std::vector<Finding> ordered;
    std::size_t next = 0;
    for (const TypeDefSpec& d : defs) {
      while (next < findings_.size() && findings_[next].definition == &d) ordered.push_back(findings_[next++]);
      if (const auto it = more.find(&d); it != more.end()) {
        warn(d, it->second);
        ordered.push_back(findings_.back());
        findings_.pop_back();
      }
    }
    ordered.insert(ordered.end(), findings_.begin() + static_cast<std::ptrdiff_t>(next), findings_.end());
    findings_ = std::move(ordered);
  }

  // The first warning of each type names two of its values that print
  // alike, where the search finds two within its budget. Only the warned
  // types are searched, and not those past what the automaton decides:
  // they are warned for their size, not for a conflict.
  void giveExamples() {
    std::set<const TypeDefSpec*> done;
    for (Finding& f : findings_)
      if (!f.error && !undecided_.contains(f.definition) && done.insert(f.definition).second)
        if (const auto alike = findValuesAlike(*f.definition)) f.message += ": " + *alike;
  }

  // Whether `a` and `b` are in one component of `components`.
  static bool together(const std::unordered_map<const TypeDefBody*, std::uint32_t>& components, const TypeDefBody* a,
                       const TypeDefBody* b) {
    const auto at = components.find(a), bt = components.find(b);
    return at != components.end() && bt != components.end() && at->second == bt->second;
  }

  // An alternative whose text ends with a value of its own type, also inside
  // the last value of another type: a value that a left-recursive
  // alternative extends may end inside it (the last field comes back to `d`
  // through the values that may end others).
  bool endsInItsType(const TypeDefSpec& d, const Alternative& a) const {
    return !a.second.empty() && getLastPostfix(a.second).empty() &&
           together(endsIn_, firstDefinition(getType(a.second.back())), &d.body);
  }

  FirstSets first_;
  // The components of the definitions by the values that may end theirs,
  // and by the tagged values that may begin theirs.
  std::unordered_map<const TypeDefBody*, std::uint32_t> endsIn_;
  std::map<const TypeDefBody*, WordCounts> words_;
  std::vector<Finding> findings_;
  std::set<const TypeDefSpec*> undecided_;  // past the automaton's budget
};

}  // namespace

std::vector<Finding> checkTextForm(const std::vector<TypeDefSpec>& defs) { return Checker().run(defs); }

}  // namespace kelvarn::textform
