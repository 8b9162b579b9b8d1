// Building the type model from parsed statements and naming rules.
#include "frontend/BuildTypeModel.hpp"

#include <iterator>
#include <span>

#include "core/TypeGraph.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// The count after `v`; wraps instead of overflowing at the top of the range.
std::int64_t successor(std::int64_t v) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) + 1u); }

template <class Rule>
const Rule* firstRule(const std::vector<NamingRule>& rules) {
  for (const auto& r : rules)
    if (const auto* found = std::get_if<Rule>(&r)) return found;
  return nullptr;
}

// A tag's own naming rule of the given kind: the first TagBuilder holding one.
template <class Rule>
const Rule* ownRule(const std::vector<TagAttr>& attrs) {
  for (const auto& a : attrs)
    if (const auto* b = std::get_if<TagBuilder>(&a))
      if (const auto* found = std::get_if<Rule>(&b->rule)) return found;
  return nullptr;
}

// The attributes `front`, then `rest`, in a list made to their measure. The
// rebuild, which runs on several threads, makes the list; the parser's goes,
// so that the parse (alone on the main thread, in memory that is new to the
// process and costs a page fault a page) holds no room for what is added
// here.
template <class Attr>
std::vector<Attr> withFront(std::span<Attr> front, std::vector<Attr>&& rest) {
  std::vector<Attr> out;
  out.reserve(front.size() + rest.size());
  std::move(front.begin(), front.end(), std::back_inserter(out));
  std::move(rest.begin(), rest.end(), std::back_inserter(out));
  return out;
}

class Builder {
 public:
  Builder(TypeEnv& env, const TagNaming& tagRule, const FieldNaming& fieldRule)
      : env_(env), tagRule_(tagRule), fieldRule_(fieldRule) {}

  // Rebuilds one definition, taking over the attributes of the input.
  TypeDefSpec rebuild(TypeDefSpec&& def) const {
    if (auto* n = std::get_if<TypeDefNormal>(&def.body))
      return TypeDefSpec{resolve(def.type), rebuildTagged(def.type, std::move(*n))};
    auto& c = std::get<TypeDefContainer>(def.body);
    return TypeDefSpec{resolve(def.type), rebuildContainer(def.type, std::move(c))};
  }

 private:
  // A user type's reference pointed at the definitions of its name; any other
  // reference as it is. A name without definition keeps an empty list.
  TypeRef resolve(const TypeRef& t) const {
    const auto* n = std::get_if<TypeName>(&t);
    if (!n) return t;
    const auto found = env_.byName.find(n->name);
    return TypeName{n->name, found == env_.byName.end() ? nullptr : &found->second};
  }

  FieldSpec rebuildField(FieldSpec&& f, std::int64_t ix) const {
    const FieldName* written = nullptr;
    for (const auto& a : f.attrs)
      if ((written = std::get_if<FieldName>(&a))) break;
    const bool named = written && !written->name.empty();
    FieldAttr front[] = {FieldName{named ? std::string() : fieldRule_.fn(ix, getTypeName(f.type))}, FieldIx{ix}};
    return FieldSpec{resolve(f.type), withFront(std::span(front).subspan(named ? 1 : 0), std::move(f.attrs))};
  }

  std::string tagName(const std::vector<TagAttr>& attrs, const TypeRef& written, const std::string& literal,
                      const std::vector<FieldSpec>& fields) const {
    const TagNaming* own = ownRule<TagNaming>(attrs);
    return (own ? *own : tagRule_).fn(written, literal, fields);
  }

  TypeDefNormal rebuildTagged(const TypeRef& written, TypeDefNormal&& n) const {
    std::vector<std::optional<std::int64_t>> written_numbers;
    written_numbers.reserve(n.alternatives.size());
    for (const auto& [tag, fields] : n.alternatives) {
      std::optional<std::int64_t> number;
      for (const auto& a : tag.attrs)
        if (const auto* t = std::get_if<TagAttrTLVType>(&a)) {
          number = t->type;
          break;
        }
      written_numbers.push_back(number);
    }
    const auto numbers = createCLikeEnumSequence(written_numbers, 1);

    TypeDefNormal out;
    out.attrs = std::move(n.attrs);
    out.alternatives.reserve(n.alternatives.size());
    std::int64_t ix = 0;
    for (auto& [tag, fields] : n.alternatives) {
      const EnumNumber number = numbers[static_cast<std::size_t>(ix)];
      ++ix;
      std::vector<FieldSpec> newFields;
      newFields.reserve(fields.size());
      std::int64_t fieldIx = 0;
      for (auto& f : fields) newFields.push_back(rebuildField(std::move(f), ++fieldIx));

      const FieldNaming* ownField = ownRule<FieldNaming>(tag.attrs);
      TagAttr front[] = {TagFieldName{(ownField ? *ownField : fieldRule_).fn(ix, tag.name)}, TagFieldIx{ix},
                         TagLiteral{tag.name}, TagAttrTLVType{number.value}};
      const std::size_t inFront = number.isExplicit ? 3 : 4;
      std::string name = tagName(tag.attrs, written, tag.name, newFields);
      for (auto& a : tag.attrs)
        if (auto* fp = funcPtrOf(a)) {
          fp->result = resolve(fp->result);
          for (auto& arg : fp->args) arg = resolve(arg);
        }
      out.alternatives.emplace_back(
          TagSpec{std::move(name), withFront(std::span(front).first(inFront), std::move(tag.attrs))},
          std::move(newFields));
    }
    return out;
  }

  TypeDefContainer rebuildContainer(const TypeRef& written, TypeDefContainer&& c) const {
    std::string name = tagName(c.tag.attrs, written, c.tag.name, std::vector<FieldSpec>{c.element});
    TagAttr front[] = {TagLiteral{std::move(c.tag.name)}};
    return TypeDefContainer{TagSpec{std::move(name), withFront(std::span<TagAttr>(front), std::move(c.tag.attrs))},
                            rebuildField(std::move(c.element), 1), std::move(c.attrs)};
  }

  const TypeEnv& env_;
  const TagNaming& tagRule_;
  const FieldNaming& fieldRule_;
};

}  // namespace

std::vector<EnumNumber> createCLikeEnumSequence(const std::vector<std::optional<std::int64_t>>& values,
                                                std::int64_t start) {
  std::vector<EnumNumber> out;
  out.reserve(values.size());
  std::int64_t count = start;
  for (const auto& v : values) {
    const bool isExplicit = v.has_value();
    const std::int64_t number = isExplicit ? *v : count;
    out.push_back(EnumNumber{number, isExplicit});
    count = successor(number);
  }
  return out;
}

std::unique_ptr<const TypeEnv> buildTypeEnv(const std::vector<NamingRule>& rules, std::vector<TypeDefSpec> definitions,
                                            const ForEachIndex& forEach) {
  const TagNaming* tagRule = firstRule<TagNaming>(rules);
  const FieldNaming* fieldRule = firstRule<FieldNaming>(rules);
  if ((!tagRule || !fieldRule) && !definitions.empty())
    throw CompilerError("buildTypeEnv: no tag or field naming rule");

  // The table of names is filled first, pointing at the (still empty) entries
  // of `defs`; the entries are then rebuilt in place, so every reference can
  // be resolved, also to its own definition, in one pass.
  auto env = std::make_unique<TypeEnv>();
  env->defs.resize(definitions.size());
  env->byName.reserve(definitions.size());
  for (std::size_t i = 0; i < definitions.size(); ++i)
    if (const auto* n = std::get_if<TypeName>(&definitions[i].type)) env->byName[n->name].push_back(&env->defs[i].body);

  if (definitions.empty()) return env;
  // Each definition is rebuilt on its own, reading only the finished table
  // of names, so runs of them may go to several threads.
  const Builder builder(*env, *tagRule, *fieldRule);
  constexpr std::size_t kRun = 256;
  const std::size_t runs = (definitions.size() + kRun - 1) / kRun;
  const std::function<void(std::size_t)> rebuildRun = [&](std::size_t run) {
    const std::size_t end = std::min(definitions.size(), (run + 1) * kRun);
    for (std::size_t i = run * kRun; i < end; ++i) env->defs[i] = builder.rebuild(std::move(definitions[i]));
  };
  if (forEach)
    forEach(runs, rebuildRun);
  else
    for (std::size_t run = 0; run < runs; ++run) rebuildRun(run);
  env->graphVisits = answerTypeGraph(env->defs);
  return env;
}

}  // namespace kelvarn
