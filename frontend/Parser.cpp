// The parser of definition files into statements.
#include "frontend/Parser.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "frontend/Lexer.hpp"
#include "frontend/Naming.hpp"

namespace kelvarn {

namespace {

// The built-in type names, compared exactly in this order.
struct BuiltinType {
  std::string_view name;
  TypeRef type;
};
const std::array<BuiltinType, 11>& builtinTypes() {
  static const std::array<BuiltinType, 11> table{{
      {"int", TypePrimInt{true, 0}},
      {"int16", TypePrimInt{true, 16}},
      {"int32", TypePrimInt{true, 32}},
      {"int64", TypePrimInt{true, 64}},
      {"int8", TypePrimInt{true, 8}},
      {"string", TypePrimString{}},
      {"uint", TypePrimInt{false, 0}},
      {"uint16", TypePrimInt{false, 16}},
      {"uint32", TypePrimInt{false, 32}},
      {"uint64", TypePrimInt{false, 64}},
      {"uint8", TypePrimInt{false, 8}},
  }};
  return table;
}

// The recursive-descent grammar of one file. Every rule returns false when it
// fails; whether it consumed input decides, at each choice, whether another
// alternative may be tried (a choice commits once its first token is read).
// `attempt` runs a rule as a whole and returns to where it began when it
// fails. The recursion depth is fixed by the grammar; every repetition is a
// loop.
class Grammar {
 public:
  explicit Grammar(Lexer& lx) : lx_(lx) {}

  bool file(std::vector<Stmt>& out) {
    if (!lx_.whiteSpace()) return false;
    for (;;) {
      Stmt st;
      bool present = false;
      if (!optional([&] { return statement(st); }, present)) return false;
      if (!present) break;
      out.push_back(std::move(st));
      if (!optional([&] { return lx_.symbol(";"); }, present)) return false;
      if (!present) break;
    }
    return lx_.endOfInput();
  }

 private:
  Lexer& lx_;

  // The three forms of a definition's right-hand side are tried in turn from
  // the same place, and all begin alike: the tag attributes, and in the
  // second container form and the tagged form the first field. A rule run
  // again from where it ran before reads the same text to the same end and
  // records only the failures recorded the first time, so its first run is
  // kept and replayed: the end and the outcome are restored and the value is
  // lent or taken (taking it drops the run).
  template <class T>
  struct Run {
    std::size_t from = kNoRun;
    bool ok = false;
    LexPos end;
    T value;
  };
  static constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
  Run<std::vector<TagAttr>> attrsRun_;
  Run<FieldSpec> fieldRun_;
  // The items of the alternative being read (kept for its storage).
  std::vector<MacroItem> parts_;

  // Runs `rule` into the run's value from here, or replays the run kept from
  // here. The value, or null when the rule failed.
  template <class T, class Rule>
  T* replay(Run<T>& run, Rule&& rule) {
    if (run.from == lx_.mark().off) {
      lx_.reset(run.end);
    } else {
      run.from = lx_.mark().off;
      run.value = T{};
      run.ok = rule(run.value);
      run.end = lx_.mark();
    }
    return run.ok ? &run.value : nullptr;
  }
  template <class T>
  static T take(Run<T>& run) {
    run.from = kNoRun;
    return std::move(run.value);
  }
  std::vector<TagAttr>* leadingTagAttrs() {
    return replay(attrsRun_, [&](std::vector<TagAttr>& attrs) { return tagAttrList(attrs); });
  }
  FieldSpec* leadingField() {
    return replay(fieldRun_, [&](FieldSpec& f) { return fieldspec(f); });
  }

  // Runs `rule`; on a failure without consumed input it is absent.
  template <class F>
  bool optional(F&& rule, bool& present) {
    const LexPos start = lx_.mark();
    present = rule();
    return present || !lx_.consumedSince(start);
  }
  template <class F>
  bool optional(F&& rule) {
    bool present = false;
    return optional(std::forward<F>(rule), present);
  }
  // Runs `rule` as a whole: on failure the position returns to its start.
  template <class F>
  bool attempt(F&& rule) {
    const LexPos start = lx_.mark();
    if (rule()) return true;
    lx_.reset(start);
    return false;
  }
  // One or more `item`s separated by `sep`.
  template <class Item, class Sep>
  bool sepBy1(Item&& item, Sep&& sep) {
    if (!item()) return false;
    for (;;) {
      bool present = false;
      if (!optional(sep, present)) return false;
      if (!present) return true;
      if (!item()) return false;
    }
  }
  // Zero or more.
  template <class Item, class Sep>
  bool sepBy(Item&& item, Sep&& sep) {
    bool present = false;
    const LexPos start = lx_.mark();
    if (!item()) return !lx_.consumedSince(start);
    for (;;) {
      if (!optional(sep, present)) return false;
      if (!present) return true;
      if (!item()) return false;
    }
  }

  bool statement(Stmt& out) {
    if (lx_.reservedOp("%")) return specialStatement(lx_, out);
    return declaration(out);
  }

  bool declaration(Stmt& out) {
    SourcePos defPos = lx_.sourcePos();
    TypeRef name;
    if (!typeName(name)) return false;
    if (lx_.reservedOp("=")) {
      TypeDefMacroSpec macro{name, {}, {TypeDefSourcePos{lx_.sourcePos()}}};
      if (!items(macro.rhs)) return false;
      out = StmtTypeDefMacroSpec{std::move(macro)};
      return true;
    }
    if (lx_.reservedOp("::=")) {
      TypeDefBody body;
      if (!bnfRHS(defPos, body)) return false;
      out = StmtTypeDefSpec{TypeDefSpec{std::move(name), std::move(body)}};
      return true;
    }
    return false;
  }

  // Container form A, else container form B (each attempted as a whole),
  // else the tagged form.
  // The tagged form, tried last, takes the position over.
  bool bnfRHS(SourcePos& defPos, TypeDefBody& out) {
    if (attempt([&] { return container(defPos, true, out); })) return true;
    if (attempt([&] { return container(defPos, false, out); })) return true;
    return tagged(std::move(defPos), out);
  }

  // Form A: attrs "lit"? min? * max? element methods?
  // Form B: attrs "lit"? element min? * max? methods?
  bool container(const SourcePos& defPos, bool starFirst, TypeDefBody& out) {
    TagSpec tag;
    if (!leadingTagAttrs()) return false;
    if (!optional([&] { return lx_.stringLiteral(tag.name); })) return false;
    FieldSpec element;
    const bool elementFirst = !starFirst;
    if (elementFirst && !leadingField()) return false;
    std::int32_t minSize = 0, maxSize = 0;
    bool hasMin = false, hasMax = false;
    if (!optional([&] { return lx_.naturalNumber(minSize); }, hasMin)) return false;
    if (!lx_.reservedOp("*")) return false;
    if (!optional([&] { return lx_.naturalNumber(maxSize); }, hasMax)) return false;
    if (starFirst && !fieldspec(element)) return false;
    std::vector<TypeDefAttr> attrs{TypeDefSourcePos{defPos}};
    if (!methodList(attrs)) return false;
    if (hasMin) attrs.push_back(TypeDefMinSize{minSize});
    if (hasMax) attrs.push_back(TypeDefMaxSize{maxSize});
    tag.attrs = take(attrsRun_);
    if (elementFirst) element = take(fieldRun_);
    out = TypeDefContainer{std::move(tag), std::move(element), std::move(attrs)};
    return true;
  }

  bool tagged(SourcePos&& defPos, TypeDefBody& out) {
    TypeDefNormal normal;
    const bool ok = sepBy1(
        [&] {
          Alternative alt;
          if (!orlist(alt)) return false;
          normal.alternatives.push_back(std::move(alt));
          return true;
        },
        [&] { return lx_.reservedOp("|"); });
    if (!ok) return false;
    normal.attrs.push_back(TypeDefSourcePos{std::move(defPos)});
    if (!methodList(normal.attrs)) return false;
    out = std::move(normal);
    return true;
  }

  bool orlist(Alternative& out) {
    if (!leadingTagAttrs()) return false;
    std::vector<TagAttr> attrs = take(attrsRun_);
    parts_.clear();
    if (!items(parts_)) return false;
    out = trimFieldSpec(parts_, std::move(attrs));
    return true;
  }

  // The leading literals name the tag; the literals after a field are its
  // postfix.
  static Alternative trimFieldSpec(std::vector<MacroItem>& parts, std::vector<TagAttr> attrs) {
    Alternative alt(TagSpec{"", std::move(attrs)}, std::vector<FieldSpec>());
    alt.second.reserve(static_cast<std::size_t>(std::count_if(
        parts.begin(), parts.end(), [](const MacroItem& i) { return std::holds_alternative<FieldSpec>(i); })));
    std::string postfix;
    const auto finishField = [&] {
      if (!alt.second.empty() && !postfix.empty())
        alt.second.back().attrs.insert(alt.second.back().attrs.begin(), FieldAttrPostfix{postfix});
      postfix.clear();
    };
    for (auto& item : parts) {
      if (auto* s = std::get_if<std::string>(&item)) {
        (alt.second.empty() ? alt.first.name : postfix) += *s;
      } else {
        finishField();
        alt.second.push_back(std::move(std::get<FieldSpec>(item)));
      }
    }
    finishField();
    return alt;
  }

  // The position, then an optional bracket list of tag attributes.
  bool tagAttrList(std::vector<TagAttr>& out) {
    out.reserve(2);  // the position and, mostly, one attribute
    out.push_back(TagSourcePos{lx_.sourcePos()});
    const LexPos start = lx_.mark();
    if (!lx_.symbol("[")) return !lx_.consumedSince(start);
    const bool ok = sepBy(
        [&] {
          TagAttr a;
          if (!tagAttr(a)) return false;
          out.push_back(std::move(a));
          return true;
        },
        [&] { return lx_.symbol(","); });
    return ok && lx_.symbol("]");
  }

  // Each of the four attributes is attempted as a whole.
  bool tagAttr(TagAttr& out) {
    if (attempt([&] {
          std::int32_t n = 0;
          if (!lx_.reserved("tlvtype") || !lx_.reservedOp("=") || !lx_.naturalNumber(n)) return false;
          out = TagAttrTLVType{n};
          return true;
        }))
      return true;
    if (attempt([&] {
          TagNamingFn f;
          if (!lx_.reserved("TagNaming") || !lx_.reservedOp("=") || !tagNaming(lx_, f)) return false;
          out = TagBuilder{TagNaming{std::move(f)}};
          return true;
        }))
      return true;
    if (attempt([&] {
          FieldNamingFn f;
          if (!lx_.reserved("FieldNaming") || !lx_.reservedOp("=") || !fieldNaming(lx_, f)) return false;
          out = TagBuilder{FieldNaming{std::move(f)}};
          return true;
        }))
      return true;
    return attempt([&] {
      TagAttrFuncPtr fp;
      if (!lx_.reserved("FuncPtr") || !lx_.reservedOp("=") || !typeName(fp.result) || !lx_.identifier(fp.name) ||
          !lx_.reservedOp("("))
        return false;
      const bool ok = sepBy(
          [&] {
            TypeRef arg;
            if (!typeName(arg)) return false;
            fp.args.push_back(std::move(arg));
            return true;
          },
          [&] { return lx_.reservedOp(","); });
      if (!ok || !lx_.reservedOp(")")) return false;
      out = std::move(fp);
      return true;
    });
  }

  // One or more fields and string literals.
  bool items(std::vector<MacroItem>& out) {
    const auto item = [&] {
      const LexPos start = lx_.mark();
      if (leadingField()) {
        out.emplace_back(take(fieldRun_));
        return true;
      }
      if (lx_.consumedSince(start)) return false;
      std::string s;
      if (!lx_.stringLiteral(s)) return false;
      out.emplace_back(std::move(s));
      return true;
    };
    if (!item()) return false;
    for (;;) {
      bool present = false;
      if (!optional(item, present)) return false;
      if (!present) return true;
    }
  }

  bool fieldspec(FieldSpec& out) {
    SourcePos pos = lx_.sourcePos();
    if (!typeName(out.type)) return false;
    out.attrs.reserve(2);  // the position and, mostly, a name
    out.attrs.push_back(FieldSourcePos{std::move(pos)});
    const LexPos start = lx_.mark();
    if (lx_.symbol("{")) {
      std::string name;
      if (!lx_.identifier(name) || !lx_.symbol("}")) return false;
      out.attrs.push_back(FieldName{std::move(name)});
      return true;
    }
    return !lx_.consumedSince(start);
  }

  bool typeName(TypeRef& out) {
    std::string id;
    if (!lx_.identifier(id, "type name")) return false;
    for (const auto& b : builtinTypes())
      if (b.name == id) {
        out = b.type;
        return true;
      }
    out = TypeName{std::move(id), nullptr};
    return true;
  }

  // An optional method list "[" spec, ... "]" appended to `attrs`.
  bool methodList(std::vector<TypeDefAttr>& attrs) {
    const LexPos start = lx_.mark();
    if (!lx_.symbol("[")) return !lx_.consumedSince(start);
    const bool ok = sepBy1(
        [&] {
          TypeDefMethod m;
          if (!methodspec(m)) return false;
          attrs.push_back(std::move(m));
          return true;
        },
        [&] { return lx_.symbol(","); });
    return ok && lx_.symbol("]");
  }

  // word ("as" name)? "()"
  bool methodspec(TypeDefMethod& out) {
    std::string word;
    if (!lx_.identifier(word, "method name")) return false;
    const std::optional<TMethodName> method = methodFromWord(word);
    if (!method) {
      lx_.message("invalid method name");
      return false;
    }
    out.method = *method;
    out.function = word;
    if (!optional([&] { return lx_.reserved("as") && lx_.identifier(out.function); })) return false;
    return lx_.symbol("()");
  }

  static std::optional<TMethodName> methodFromWord(const std::string& word) {
    for (int i = 0; i < kMethodCount; ++i) {
      const std::string& name = methodName(methodFromIndex(i));
      if (name.size() == word.size() + 2 && name.compare(2, std::string::npos, word) == 0) return methodFromIndex(i);
    }
    return std::nullopt;
  }
};

}  // namespace

std::string readDefinitionText(std::istream& in) {
  // Block by block, as the stream's buffer fills: a failing read throws
  // what the buffer throws.
  std::string text;
  std::streambuf& buf = *in.rdbuf();
  using Traits = std::streambuf::traits_type;
  while (!Traits::eq_int_type(buf.sgetc(), Traits::eof())) {
    const std::streamsize block = std::max<std::streamsize>(buf.in_avail(), 1);
    const std::size_t have = text.size();
    text.resize(have + static_cast<std::size_t>(block));
    text.resize(have + static_cast<std::size_t>(buf.sgetn(text.data() + have, block)));
  }
  return text;
}

std::vector<Stmt> parseDefinitions(std::string_view text, const std::string& fileName) {
  Lexer lx(text, fileName);
  // Every statement but the last ends with a semicolon: room for one more
  // than there are (comments and literals may hold more) spares the list's
  // growth, which copies it and takes fresh memory each time.
  std::vector<Stmt> out;
  out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1);
  if (!Grammar(lx).file(out)) throw lx.error();
  return out;
}

}  // namespace kelvarn
