// Two values of a type that print alike, found by making its values in
// order of size.
#include "emitters/text/AlikeValues.hpp"

#include <map>
#include <set>
#include <vector>

#include "core/TypeQueries.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textform {

namespace {

// The values one search may make, and the largest size it tries: together
// they bound its time and memory whatever the definitions.
constexpr std::size_t kMostValues = 3000;
constexpr std::uint32_t kLargest = 32;

// The keys of the two kinds of values that are not of a definition.
const char kKeys[2] = {};

class Search {
 public:
  // `absent`: whether tagged fields may hold absent values.
  explicit Search(bool absent) : absent_(absent) {}

  std::optional<std::string> run(const TypeRef& t) {
    collectLiterals(t);
    std::map<std::vector<std::uint32_t>, std::uint32_t> seen;  // tokens -> the first value printing them
    for (std::uint32_t size = 1; size <= kLargest && !spent(); ++size) {
      const std::vector<std::uint32_t>& made = valuesOf(t, size);
      for (const std::uint32_t v : made) {
        const auto [it, added] = seen.emplace(values_[v].tokens, v);
        if (!added) return describe(it->second, v);
      }
    }
    return std::nullopt;
  }

 private:
  // A value: its name (a tag's, NULL, 1 or "s"; none for a list), its
  // fields or elements, and the tokens it prints.
  struct Value {
    const std::string* name;
    std::vector<std::uint32_t> parts;
    std::vector<std::uint32_t> tokens;
  };

  bool spent() const { return values_.size() >= kMostValues; }

  // The literals of the types that values of `t` may hold: an integer or a
  // string that prints as one of them begins is a value of its own (a
  // string "a" prints as the literal "\"a\"" does).
  void collectLiterals(const TypeRef& t) {
    std::set<const TypeDefBody*> seen;
    std::vector<const TypeDefBody*> todo{firstDefinition(t)};
    const auto note = [&](std::string_view literal) {
      literal = readLiteral(literal);
      if (literal.empty()) return;
      std::size_t end = literal[0] == '-' ? 1 : 0;
      while (end < literal.size() && literal[end] >= '0' && literal[end] <= '9') ++end;
      if (end > (literal[0] == '-' ? 1u : 0u) && end <= 19 && literal.substr(literal[0] == '-' ? 1 : 0, 1) != "0")
        numbers_.insert(std::string(literal.substr(0, end)));
      if (literal[0] == '"')
        for (std::size_t k = 1; k < literal.size() && literal[k] >= 32 && literal[k] <= 126 && literal[k] != '\\'; ++k)
          if (literal[k] == '"') {
            if (k > 1 && literal.substr(0, k + 1) != "\"s\"") strings_.insert(std::string(literal.substr(0, k + 1)));
            break;
          }
    };
    while (!todo.empty()) {
      const TypeDefBody* b = todo.back();
      todo.pop_back();
      if (b == nullptr || !seen.insert(b).second) continue;
      if (const auto* c = std::get_if<TypeDefContainer>(&b->base())) {
        todo.push_back(firstDefinition(getType(c->element)));
        continue;
      }
      for (const auto& [tag, fields] : std::get<TypeDefNormal>(b->base()).alternatives) {
        note(getTagLiteral(tag));
        for (const FieldSpec& f : fields) {
          note(getFieldPostfix(f));
          todo.push_back(firstDefinition(getType(f)));
        }
      }
    }
  }

  // Whether the decimal `text` is a value of the integer type `t`.
  static bool inRange(const TypePrimInt& t, const std::string& text) {
    const int bits = t.bits == 0 ? 32 : t.bits;
    const bool negative = text[0] == '-';
    if (negative && !t.isSigned) return false;
    const unsigned long long magnitude = std::stoull(text.substr(negative ? 1 : 0));
    const unsigned long long most =
        bits == 64 ? (t.isSigned ? (1ULL << 63) - 1 : ~0ULL) : (1ULL << (bits - (t.isSigned ? 1 : 0))) - 1;
    return magnitude <= most + (negative ? 1 : 0);
  }

  std::string describe(std::uint32_t a, std::uint32_t b) const {
    std::string text;
    for (const std::uint32_t t : values_[a].tokens) text += (text.empty() ? "" : " ") + *tokenTexts_[t];
    return notation(a) + " and " + notation(b) + " both print as " + showString(text);
  }

  // A tag with its fields in parentheses, a list's elements in brackets.
  std::string notation(std::uint32_t v) const {
    const Value& value = values_[v];
    std::string out = value.name != nullptr ? *value.name : "[";
    for (std::size_t k = 0; k < value.parts.size(); ++k)
      out += (k != 0 ? ", " : value.name != nullptr ? "(" : "") + notation(value.parts[k]);
    if (value.name == nullptr) return out + "]";
    return value.parts.empty() ? out : out + ")";
  }

  std::uint32_t token(std::string_view text) {
    const auto [it, added] = tokenIds_.emplace(std::string(text), static_cast<std::uint32_t>(tokenTexts_.size()));
    if (added) tokenTexts_.push_back(&it->first);
    return it->second;
  }

  // A name, kept as long as the search.
  const std::string* name(std::string text) { return &*names_.insert(std::move(text)).first; }

  std::uint32_t add(Value v) {
    values_.push_back(std::move(v));
    return static_cast<std::uint32_t>(values_.size() - 1);
  }

  // The values of `t` of the given size, made once.
  const std::vector<std::uint32_t>& valuesOf(const TypeRef& t, std::uint32_t size) {
    const TypeDefBody* body = firstDefinition(t);
    const void* key = std::holds_alternative<TypePrimInt>(t)      ? static_cast<const void*>(&kKeys[0])
                      : std::holds_alternative<TypePrimString>(t) ? static_cast<const void*>(&kKeys[1])
                                                                  : body;
    if (const auto it = memo_.find({key, size}); it != memo_.end()) return it->second;
    std::vector<std::uint32_t> out;
    if (std::holds_alternative<TypePrimInt>(t) || std::holds_alternative<TypePrimString>(t)) {
      const std::string text = std::holds_alternative<TypePrimInt>(t) ? "1" : "\"s\"";
      if (size == 1) out.push_back(add({name(text), {}, {token(text)}}));
      if (size == 1)
        for (const std::string& more : std::holds_alternative<TypePrimInt>(t) ? numbers_ : strings_)
          if (more != text && (std::holds_alternative<TypePrimString>(t) || inRange(std::get<TypePrimInt>(t), more)))
            out.push_back(add({name(more), {}, {token(more)}}));
    } else if (body == nullptr) {
      // A type without definition has no value but the absent one.
      if (size == 1) out.push_back(add({name(std::string(kAbsent)), {}, {token(kAbsent)}}));
    } else if (const auto* c = std::get_if<TypeDefContainer>(&body->base())) {
      listValues(t, getType(c->element), size, out);
    } else {
      taggedValues(std::get<TypeDefNormal>(body->base()), size, out);
    }
    return memo_.emplace(std::pair{key, size}, std::move(out)).first->second;
  }

  void taggedValues(const TypeDefNormal& n, std::uint32_t size, std::vector<std::uint32_t>& out) {
    for (const Alternative& a : n.alternatives) {
      const std::vector<FieldSpec>& fields = a.second;
      if (fields.size() + 1 > size || (fields.empty() && size != 1)) continue;
      const std::string* tagName = name(getTagName(a.first));
      const std::string_view literal = readLiteral(getTagLiteral(a.first));
      std::vector<std::uint32_t> parts;
      fill(fields, 0, size - 1, parts, [&] {
        Value v{tagName, parts, {}};
        if (!literal.empty()) v.tokens.push_back(token(literal));
        for (std::size_t k = 0; k < parts.size(); ++k) {
          const Value& part = values_[parts[k]];
          v.tokens.insert(v.tokens.end(), part.tokens.begin(), part.tokens.end());
          if (const std::string_view postfix = readLiteral(getFieldPostfix(fields[k])); !postfix.empty())
            v.tokens.push_back(token(postfix));
        }
        out.push_back(add(std::move(v)));
      });
    }
    if (size == 1 && absent_) out.push_back(add({name(std::string(kAbsent)), {}, {token(kAbsent)}}));
  }

  // Every way to give the fields from `k` on values whose sizes add up to
  // `left`, calling `make` with the values in `parts`.
  template <class Make>
  void fill(const std::vector<FieldSpec>& fields, std::size_t k, std::uint32_t left, std::vector<std::uint32_t>& parts,
            const Make& make) {
    if (k == fields.size()) {
      if (left == 0) make();
      return;
    }
    const auto after = static_cast<std::uint32_t>(fields.size() - k - 1);
    for (std::uint32_t size = 1; size + after <= left && !spent(); ++size) {
      const std::vector<std::uint32_t>& choices = valuesOf(getType(fields[k]), size);
      for (std::size_t i = 0; i < choices.size() && !spent(); ++i) {
        parts.push_back(choices[i]);
        fill(fields, k + 1, left - size, parts, make);
        parts.pop_back();
      }
    }
  }

  // A list of the given size: "[" and "]" alone, or a first element
  // followed by the elements of a shorter list.
  void listValues(const TypeRef& list, const TypeRef& element, std::uint32_t size, std::vector<std::uint32_t>& out) {
    if (size == 1) {
      out.push_back(add({nullptr, {}, {token("["), token("]")}}));
      return;
    }
    for (std::uint32_t first = 1; first < size && !spent(); ++first) {
      const std::vector<std::uint32_t>& heads = valuesOf(element, first);
      const std::vector<std::uint32_t>& rests = valuesOf(list, size - first);
      for (std::size_t h = 0; h < heads.size() && !spent(); ++h)
        for (std::size_t r = 0; r < rests.size() && !spent(); ++r) {
          const Value& head = values_[heads[h]];
          const Value& rest = values_[rests[r]];
          Value v{nullptr, {heads[h]}, {token("[")}};
          v.parts.insert(v.parts.end(), rest.parts.begin(), rest.parts.end());
          v.tokens.insert(v.tokens.end(), head.tokens.begin(), head.tokens.end());
          v.tokens.insert(v.tokens.end(), rest.tokens.begin() + 1, rest.tokens.end());
          out.push_back(add(std::move(v)));
        }
    }
  }

  bool absent_;
  // Integers and strings that print as literals begin, see collectLiterals.
  std::set<std::string> numbers_, strings_;
  std::vector<Value> values_;
  std::map<std::pair<const void*, std::uint32_t>, std::vector<std::uint32_t>> memo_;
  std::map<std::string, std::uint32_t> tokenIds_;
  std::vector<const std::string*> tokenTexts_;
  std::set<std::string> names_;
};

}  // namespace

std::optional<std::string> findValuesAlike(const TypeDefSpec& d) {
  if (auto found = Search(false).run(d.type)) return found;
  return Search(true).run(d.type);
}

}  // namespace kelvarn::textform
