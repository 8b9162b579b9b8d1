// The type model: printing of types, definitions and method names.
#include "core/TypeModel.hpp"

#include <array>

namespace kelvarn {

namespace {

// Turns each method into the string literal of its enumerator's name plus a comma, so the
// expansion below lists every name in enumerator order.
#define KELVARN_METHOD_NAME(method) "TM" #method,
#define KELVARN_FEATURE_METHOD_NAMES(emitter, kind, group, methods, names, macros, pieces) \
  KELVARN_FOR_EACH_IN(KELVARN_METHOD_NAME, methods)
// KELVARN_FEATURES expands here as it does for the enum in TypeModel.hpp, so position i holds the
// name of the method whose methodIndex is i.
const std::array<std::string, kMethodCount> kMethodNames = {KELVARN_FEATURES(KELVARN_FEATURE_METHOD_NAMES)};
#undef KELVARN_FEATURE_METHOD_NAMES
#undef KELVARN_METHOD_NAME

// The name written after a backslash for each byte 0 to 31, indexed by the byte; bytes 7 to 13 get
// their one-letter escapes.
const std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",  "n",   "v",   "f",  "r",  "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

// A shared empty list, so definitionsOf can return a reference that stays valid after the call for
// types without definitions.
const std::vector<const TypeDefBody*> kNoDefinitions;

std::string showInt(std::int64_t v) { return std::to_string(v); }
// Puts negative numbers in parentheses because they stand as arguments: -3 gives "(-3)", while 5
// gives "5".
std::string argInt(std::int64_t v) { return v < 0 ? "(" + showInt(v) + ")" : showInt(v); }

// A value written by the general rule is enclosed in parentheses when it
// stands as an argument.
std::string enclose(const std::string& s) { return "(" + s + ")"; }

// Writes "[a,b,c]" with commas and no spaces, with each item rendered by f; an empty vector gives
// "[]".
template <class T, class F>
std::string showList(const std::vector<T>& xs, F&& f) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i) out += ',';
    out += f(xs[i]);
  }
  return out + "]";
}

template <class T>
std::string showList(const std::vector<T>& xs) {
  // Renders each item with the show overload that fits its type.
  return showList(xs, [](const T& x) { return show(x); });
}

}  // namespace

// at() throws std::out_of_range instead of reading past the array when the value lies outside the
// enumerators.
const std::string& methodName(TMethodName m) { return kMethodNames.at(static_cast<std::size_t>(m)); }

TMethodName methodFromIndex(std::int64_t ix) {
  // Rejects any index outside 0..kMethodCount-1 before the cast, so the result is always a
  // declared method.
  if (ix < 0 || ix >= kMethodCount) throw CompilerError("invalid method index " + std::to_string(ix));
  return static_cast<TMethodName>(ix);
}

bool operator==(const TypeRef& a, const TypeRef& b) {
  // Different alternatives are never equal, so the std::get calls below cannot throw. Names
  // compare by text alone, their resolved defs are ignored, and two TypePrimString values are
  // always equal.
  if (a.index() != b.index()) return false;
  if (auto* n = std::get_if<TypeName>(&a)) return n->name == std::get<TypeName>(b).name;
  if (auto* i = std::get_if<TypePrimInt>(&a)) {
    const auto& j = std::get<TypePrimInt>(b);
    return i->isSigned == j.isSigned && i->bits == j.bits;
  }
  return true;
}

const std::vector<const TypeDefBody*>& definitionsOf(const TypeRef& t) {
  // Gives the empty list both for built-in types and for names whose defs is still null.
  if (auto* n = std::get_if<TypeName>(&t); n && n->defs) return *n->defs;
  return kNoDefinitions;
}

std::string showString(const std::string& s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    // A numeric escape followed by a digit needs "\&" to end it: byte 200 followed by '5' is
    // written "\200\&5", not "\2005".
    const bool nextIsDigit = i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
    if (ch == '"') {
      out += "\\\"";
    } else if (ch == '\\') {
      out += "\\\\";
    } else if (ch >= 32 && ch <= 126) {
      out += static_cast<char>(ch);
    } else if (ch < 32) {
      out += '\\';
      out += kControlNames[ch];
      // Byte 14 is written "\SO", and with an 'H' after it would read as "\SOH", so "\&" comes
      // between them: "\SO\&H".
      if (ch == 14 && i + 1 < s.size() && s[i + 1] == 'H') out += "\\&";
    } else if (ch == 127) {
      out += "\\DEL";
    } else {
      out += '\\';
      // Bytes 128 to 255 are written as their decimal value after a backslash, for example "\233".
      out += std::to_string(ch);
      if (nextIsDigit) out += "\\&";
    }
  }
  return out + "\"";
}

std::string showSourcePos(const SourcePos& p) {
  std::string lc = "(line " + std::to_string(p.line) + ", column " + std::to_string(p.column) + ")";
  // Puts the quoted file name before the line and column only when there is a file name.
  return p.file.empty() ? lc : showString(std::string(p.file)) + " " + lc;
}

std::string show(TMethodName m) { return methodName(m); }

std::string show(const TypeRef& t) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, TypeName>) {
          std::string out = "TypeName " + showString(v.name);
          // The count is added only when the name resolved to at least one body, with no space
          // before it: "TypeName \"Foo\"(has 2 rhs)".
          if (v.defs && !v.defs->empty()) out += "(has " + std::to_string(v.defs->size()) + " rhs)";
          return out;
        } else if constexpr (std::is_same_v<V, TypePrimInt>) {
          return std::string("TypePrimInt ") + (v.isSigned ? "True" : "False") + " " + std::to_string(v.bits);
        } else {
          return "TypePrimString";
        }
      },
      t);
}

std::string show(const NamingRule& r) { return std::holds_alternative<TagNaming>(r) ? "TagNaming" : "FieldNaming"; }

std::string show(const TagAttr& a) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // Each attribute prints as its alternative's name and its arguments. The last branch
        // reaches the boxed function pointer through Boxed's operator->.
        if constexpr (std::is_same_v<V, TagSourcePos>)
          return "TagSourcePos " + showSourcePos(v.pos);
        else if constexpr (std::is_same_v<V, TagLiteral>)
          return "TagLiteral " + showString(v.literal);
        else if constexpr (std::is_same_v<V, TagFieldName>)
          return "TagFieldName " + showString(v.name);
        else if constexpr (std::is_same_v<V, TagFieldIx>)
          return "TagFieldIx " + argInt(v.ix);
        else if constexpr (std::is_same_v<V, TagAttrTLVType>)
          return "TagAttrTLVType " + argInt(v.type);
        else if constexpr (std::is_same_v<V, TagBuilder>)
          return "TagBuilder " + show(v.rule);
        else
          return "TagAttrFuncPtr " + show(v->result) + " " + showString(v->name) + " " + showList(v->args);
      },
      a);
}

std::string show(const TagSpec& t) { return "TagSpec " + showString(t.name) + " " + showList(t.attrs); }

std::string show(const FieldAttr& a) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, FieldSourcePos>)
          return "FieldSourcePos " + showSourcePos(v.pos);
        else if constexpr (std::is_same_v<V, FieldName>)
          return "FieldName " + showString(v.name);
        else if constexpr (std::is_same_v<V, FieldIx>)
          return "FieldIx " + argInt(v.ix);
        else
          return "FieldAttrPostfix " + showString(v.postfix);
      },
      a);
}

std::string show(const FieldSpec& f) { return "FieldSpec " + show(f.type) + " " + showList(f.attrs); }

std::string show(const TypeDefAttr& a) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // A method pair prints as the quoted function name, " :-> ", and then the method's name,
        // for example "\"push\" :-> TMadd".
        if constexpr (std::is_same_v<V, TypeDefSourcePos>)
          return "TypeDefSourcePos " + showSourcePos(v.pos);
        else if constexpr (std::is_same_v<V, TypeDefMinSize>)
          return "TypeDefMinSize " + argInt(v.size);
        else if constexpr (std::is_same_v<V, TypeDefMaxSize>)
          return "TypeDefMaxSize " + argInt(v.size);
        else
          return showString(v.function) + " :-> " + methodName(v.method);
      },
      a);
}

std::string show(const TypeDefBody& b) {
  // base() gives the variant inside the body. Each alternative prints as its tag and its field
  // list joined in parentheses: "(tag,[fields])".
  if (auto* n = std::get_if<TypeDefNormal>(&b.base())) {
    auto alt = [](const Alternative& a) { return "(" + show(a.first) + "," + showList(a.second) + ")"; };
    return "TypeDefNormal " + showList(n->alternatives, alt) + " " + showList(n->attrs);
  }
  const auto& c = std::get<TypeDefContainer>(b.base());
  // A container's tag and element are put in parentheses because they stand as arguments.
  return "TypeDefContainer " + enclose(show(c.tag)) + " " + enclose(show(c.element)) + " " + showList(c.attrs);
}

// The body is put in parentheses because it stands as an argument.
std::string show(const TypeDefSpec& d) { return "TypeDefSpec " + show(d.type) + " " + enclose(show(d.body)); }

}  // namespace kelvarn
