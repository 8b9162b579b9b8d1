// Checks of the definitions: names, references, field types and naming.
#include "frontend/Checks.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

const char* const kSeparateStep = "separateMacroDefs";
const char* const kLoopStep = "checkMacroLoops";
const char* const kCompletenessStep = "checkCompletenessOfDeclarations";

// Writes one finding and fails the current step.
[[noreturn]] void report(std::ostream& out, const std::string& message, const char* step) {
  out << message << '\n';
  throw StepFailure(step);
}

// Runs `action` on every element in order. A step failure of one element does
// not stop the walk: the remaining elements are still visited (and report
// their own findings), and the failure is raised again at the end. Any other
// error passes on at once.
template <class T, class Action>
void doMap(const std::vector<T>& xs, Action&& action) {
  std::optional<StepFailure> failure;
  for (const auto& x : xs) {
    try {
      action(x);
    } catch (const StepFailure& f) {
      if (!failure) failure = f;
    }
  }
  if (failure) throw *failure;
}

// A left fold with the same behaviour. The accumulator is changed in place;
// an element whose action fails must leave it as it was, so that the element
// counts as skipped.
template <class Acc, class T, class Action>
void doFoldl(Action&& action, Acc& acc, const std::vector<T>& xs) {
  doMap(xs, [&](const T& x) { action(acc, x); });
}

std::string_view nameOf(const TypeRef& t) {
  const auto* n = std::get_if<TypeName>(&t);
  return n ? std::string_view(n->name) : std::string_view();
}

// Reports a definition or macro whose name is built in or taken by an earlier
// accepted one; `names` holds the accepted names (views into the statements).
void separateOne(std::ostream& out, std::unordered_set<std::string_view>& names, const Stmt& stmt) {
  if (const auto* d = std::get_if<StmtTypeDefSpec>(&stmt)) {
    const TypeDefSpec& def = d->def;
    if (isPrimitiveType(def.type))
      report(out, showPos(def) + ": Cannot override a primitive type: " + show(def.type), kSeparateStep);
    const std::string_view name = nameOf(def.type);
    if (names.count(name)) report(out, showPos(def) + ": Duplicate definition: " + std::string(name), kSeparateStep);
    names.insert(name);
  } else if (const auto* m = std::get_if<StmtTypeDefMacroSpec>(&stmt)) {
    const TypeDefMacroSpec& macro = m->macro;
    if (isPrimitiveType(macro.name))
      report(out, showPosList(macro.attrs) + ": Cannot override a primitive type: " + show(macro.name), kSeparateStep);
    const std::string_view name = nameOf(macro.name);
    if (names.count(name))
      report(out, showPosList(macro.attrs) + ": Duplicate definition: " + std::string(name), kSeparateStep);
    names.insert(name);
  }
}

// Expands the macros of the alternatives of tagged types.
//
// Expanding a field that names a macro expands the macro's items with that
// macro excluded; the fields that come out get the using field's attributes
// in front of their own. A string item is attached to the field produced
// last before it, at the level where the two meet: it is appended to the
// first postfix found in the attributes that the field has at that level (its
// own, and those of the using fields between that level and the field), or
// added as a new postfix at the end of them. A string before the first field
// of the alternative is appended to the tag name.
//
// A name written at the use of a macro names the one field that the macro
// stands for; when it stands for several, the name is put in front of theirs:
// with P = int32 {x} int32 ; the field P {from} gives from_x and from_2
// (a field without a name of its own is counted by its place among the
// fields that the macro stands for).
// So two uses of one macro in an alternative are told apart by naming them.
//
// The expansion walks the items with an explicit stack of open macros and a
// mark per macro for the exclusion, so neither a long chain of macros nor a
// wide one costs more than the fields it produces, and the program stack
// does not grow with the chain.
class MacroExpander {
 public:
  explicit MacroExpander(const MacroTable& table) : table_(table), open_(table.size(), 0) {
    for (std::size_t i = 0; i < table.size(); ++i)
      if (const auto* n = std::get_if<TypeName>(&table[i].name)) index_.emplace(n->name, i);
  }

  bool usesMacro(const Alternative& alt) const {
    for (const auto& f : alt.second)
      if (const auto* n = std::get_if<TypeName>(&f.type); n && index_.count(n->name)) return true;
    return false;
  }

  Alternative expand(const Alternative& alt) {
    fields_.clear();
    prefix_.clear();
    haveField_ = false;
    for (const auto& f : alt.second) {
      visit(f);
      while (!stack_.empty()) {
        Frame& top = stack_.back();
        const auto& items = table_[top.macro].items;
        if (top.next == items.size()) {
          close();
          continue;
        }
        const MacroItem& item = items[top.next++];
        if (const auto* s = std::get_if<std::string>(&item))
          attach(*s);
        else
          visit(std::get<FieldSpec>(item));  // may open a macro: `top` is not used after this
      }
    }
    TagSpec tag = alt.first;
    tag.name += prefix_;
    return Alternative{std::move(tag), std::move(fields_)};
  }

 private:
  struct Frame {
    std::size_t macro;
    std::size_t next;
    std::size_t firstField;  // the first field it produced
  };

  std::size_t level() const { return users_.size(); }

  void visit(const FieldSpec& f) {
    if (const auto* n = std::get_if<TypeName>(&f.type)) {
      const auto found = index_.find(n->name);
      if (found != index_.end() && !open_[found->second]) {
        open_[found->second] = 1;
        userStarts_.push_back(users_.empty() ? 0 : userStarts_.back() + users_.back()->size());
        users_.push_back(&f.attrs);
        stack_.push_back(Frame{found->second, 0, fields_.size()});
        return;
      }
    }
    emit(f);
  }

  void close() {
    nameProducedFields();
    open_[stack_.back().macro] = 0;
    stack_.pop_back();
    users_.pop_back();
    userStarts_.pop_back();
    if (haveField_ && level() < meetLevel_) meetLevel_ = level();
  }

  // Of the innermost open macro: when its use is named and it produced
  // several fields, each gets that name, "_" and its own name (or its place
  // among them). The use's attributes stand at the same place in every
  // field it produced: after those of the uses further out.
  void nameProducedFields() {
    const std::size_t first = stack_.back().firstField;
    const std::vector<FieldAttr>& use = *users_.back();
    if (fields_.size() - first < 2) return;
    const std::size_t start = userStarts_.back();
    const std::size_t end = start + use.size();
    std::size_t at = start;
    while (at < end && !std::holds_alternative<FieldName>(use[at - start])) ++at;
    if (at == end) return;
    const std::string prefix = std::get<FieldName>(use[at - start]).name + "_";
    for (std::size_t i = first; i < fields_.size(); ++i) {
      auto& attrs = fields_[i].attrs;
      std::string own = std::to_string(i - first + 1);
      for (std::size_t j = end; j < attrs.size(); ++j)
        if (const auto* n = std::get_if<FieldName>(&attrs[j])) {
          own = n->name;
          break;
        }
      attrs[at] = FieldName{prefix + own};
    }
  }

  // A field that is not expanded: the attributes of the using fields on the
  // path, outermost first, then its own.
  void emit(const FieldSpec& f) {
    const std::size_t depth = level();
    std::size_t total = f.attrs.size();
    for (const auto* a : users_) total += a->size();
    FieldSpec out{f.type, {}};
    out.attrs.reserve(total);
    segmentStart_.resize(depth + 1);
    for (std::size_t k = 0; k <= depth; ++k) {
      segmentStart_[k] = out.attrs.size();
      const auto& seg = k < depth ? *users_[k] : f.attrs;
      out.attrs.insert(out.attrs.end(), seg.begin(), seg.end());
    }
    // firstPostfix_[k]: the first postfix at or after the start of level k.
    firstPostfix_.assign(depth + 1, kNone);
    std::size_t next = kNone;
    std::size_t end = out.attrs.size();
    for (std::size_t k = depth + 1; k-- > 0;) {
      for (std::size_t i = end; i-- > segmentStart_[k];)
        if (std::holds_alternative<FieldAttrPostfix>(out.attrs[i])) next = i;
      firstPostfix_[k] = next;
      end = segmentStart_[k];
    }
    addedPostfix_ = kNone;
    fields_.push_back(std::move(out));
    haveField_ = true;
    meetLevel_ = depth;
  }

  void attach(const std::string& text) {
    if (text.empty()) return;
    if (!haveField_) {
      prefix_ += text;
      return;
    }
    auto& attrs = fields_.back().attrs;
    std::size_t at = firstPostfix_[meetLevel_];
    if (at == kNone) at = addedPostfix_;
    if (at == kNone) {
      addedPostfix_ = attrs.size();
      attrs.emplace_back(FieldAttrPostfix{text});
    } else {
      std::get<FieldAttrPostfix>(attrs[at]).postfix += text;
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const MacroTable& table_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::vector<char> open_;                            // per macro: being expanded
  std::vector<Frame> stack_;                          // open macros, outermost first
  std::vector<const std::vector<FieldAttr>*> users_;  // the fields that opened them
  std::vector<std::size_t> userStarts_;               // where each one's attributes stand in a field they produce

  std::vector<FieldSpec> fields_;
  std::string prefix_;
  bool haveField_ = false;
  // Of the last field: where each level's attributes start, its first
  // postfix from each level on, and the postfix added to it by attaching.
  std::vector<std::size_t> segmentStart_;
  std::vector<std::size_t> firstPostfix_;
  std::size_t addedPostfix_ = kNone;
  // The lowest level passed since the last field was produced.
  std::size_t meetLevel_ = 0;
};

// Visits the type of every field: of every alternative of a tagged
// definition, or the element of a container; with `withFuncPtrs` also the
// result and argument types of the function pointers of every tagged
// alternative, before the alternative's fields. Reports each type that fails
// the test, and whether it is a container's element.
template <class Test, class Report>
void checkDecls(Test&& test, Report&& reportType, const std::vector<TypeDefSpec>& definitions, bool withFuncPtrs) {
  std::vector<const TypeRef*> types;  // of one alternative at a time
  doMap(definitions, [&](const TypeDefSpec& def) {
    auto checkType = [&](const TypeRef& t, bool element) {
      if (!test(t)) reportType(def, t, element);
    };
    if (const auto* n = std::get_if<TypeDefNormal>(&def.body.base())) {
      doMap(n->alternatives, [&](const Alternative& alt) {
        types.clear();
        if (withFuncPtrs)
          for (const auto& a : alt.first.attrs)
            if (const auto* fp = funcPtrOf(a)) {
              types.push_back(&fp->result);
              for (const auto& arg : fp->args) types.push_back(&arg);
            }
        for (const auto& f : alt.second) types.push_back(&f.type);
        doMap(types, [&](const TypeRef* t) { checkType(*t, false); });
      });
    } else {
      checkType(std::get<TypeDefContainer>(def.body.base()).element.type, true);
    }
  });
}

}  // namespace

std::pair<std::vector<TypeDefSpec>, MacroTable> separateMacroDefs(std::vector<Stmt> stmts, std::ostream& out) {
  {
    std::unordered_set<std::string_view> names;
    names.reserve(stmts.size());
    doMap(stmts, [&](const Stmt& s) { separateOne(out, names, s); });
  }
  // Every statement passed: the definitions and macros move out of them.
  std::pair<std::vector<TypeDefSpec>, MacroTable> separated;
  separated.first.reserve(stmts.size());
  for (auto& stmt : stmts) {
    if (auto* d = std::get_if<StmtTypeDefSpec>(&stmt))
      separated.first.push_back(std::move(d->def));
    else if (auto* m = std::get_if<StmtTypeDefMacroSpec>(&stmt))
      separated.second.push_back(MacroDef{std::move(m->macro.name), std::move(m->macro.rhs)});
  }
  return separated;
}

std::vector<TypeDefSpec> expandMacros(const MacroTable& table, std::vector<TypeDefSpec> definitions) {
  if (table.empty()) return definitions;
  MacroExpander expander(table);
  for (auto& def : definitions)
    if (auto* n = std::get_if<TypeDefNormal>(&def.body))
      for (auto& alt : n->alternatives)
        if (expander.usesMacro(alt)) alt = expander.expand(alt);
  return definitions;
}

void checkMacroLoops(const MacroTable& table, const std::vector<TypeDefSpec>& definitions, std::ostream& out) {
  if (table.empty()) return;  // no field can name a macro
  std::unordered_set<std::string_view> macros;
  for (const auto& m : table)
    if (const auto* n = std::get_if<TypeName>(&m.name)) macros.insert(n->name);
  checkDecls([&](const TypeRef& t) { return !std::holds_alternative<TypeName>(t) || !macros.count(nameOf(t)); },
             [&](const TypeDefSpec& def, const TypeRef& t, bool element) {
               // Macros are not expanded in a container's element: there the
               // macro is no loop, but a name that is not a type.
               report(out,
                      showPos(def) + ": Macro definition contains a loop: " + show(t) +
                          (element ? " (a container's element names a macro: it must name a type)" : ""),
                      kLoopStep);
             },
             definitions, false);
}

void checkCompletenessOfDeclarations(const std::vector<TypeDefSpec>& definitions, std::ostream& out) {
  std::unordered_set<std::string_view> defined;
  defined.reserve(definitions.size());
  for (const auto& d : definitions)
    if (const auto* n = std::get_if<TypeName>(&d.type)) defined.insert(n->name);
  checkDecls([&](const TypeRef& t) { return isPrimitiveType(t) || defined.count(nameOf(t)); },
             [&](const TypeDefSpec& def, const TypeRef& t, bool) {
               report(out, showPos(def) + ": Undefined typename: " + show(t), kCompletenessStep);
             },
             definitions, true);
}

std::vector<TypeDefSpec> checkDefinitions(std::vector<Stmt> stmts, std::ostream& out) {
  auto [definitions, macros] = separateMacroDefs(std::move(stmts), out);
  auto expanded = expandMacros(macros, std::move(definitions));
  checkMacroLoops(macros, expanded, out);
  checkCompletenessOfDeclarations(expanded, out);
  return expanded;
}

}  // namespace kelvarn
