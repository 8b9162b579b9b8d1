// Questions asked of the type model: names, C types, fields, tags and their naming.
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// A shared empty string that the finders return by reference when no attribute matches, so the
// returned reference stays valid after the call.
const std::string kEmpty;

// ASCII only: every byte outside 'a'..'z', including one with the high bit set, comes back
// unchanged, so the result never depends on the locale.
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAll(std::string s) {
  for (char& c : s) c = asciiUpper(c);
  return s;
}

// Only the first character is raised, and an empty string is returned as it is.
std::string upperFirst(std::string s) {
  if (!s.empty()) s[0] = asciiUpper(s[0]);
  return s;
}

// Writes the code in upper-case hexadecimal without leading zeros by recursing on the higher
// digits first: 45 recurses on 2 and writes "2", then 45 % 16 = 13 writes "D", giving "2D"; 0
// gives "0".
void appendHex(std::string& out, unsigned code) {
  if (code > 15) appendHex(out, code / 16);
  out += "0123456789ABCDEF"[code % 16];
}

// Drops the first two characters of the method's name, so the "TM" prefix never reaches a
// generated name.
std::string methodBareName(TMethodName m) { return methodName(m).substr(2); }

// Returns a pointer into `attrs` to the first alternative of kind Alt, or null; the pointer is
// valid only while that attribute list lives unchanged.
template <class Alt, class Attrs>
const Alt* firstOf(const Attrs& attrs) {
  for (const auto& a : attrs)
    if (const auto* v = std::get_if<Alt>(&a)) return v;
  return nullptr;
}

// Only the widths 8, 16, 32 and 64 get a suffix: a signed 16-bit integer is "int16", while any
// other width, say 24, falls back to plain "int" or "uint".
std::string primIntName(const TypePrimInt& p) {
  const char* base = p.isSigned ? "int" : "uint";
  switch (p.bits) {
    case 8:
    case 16:
    case 32:
    case 64:
      return base + std::to_string(p.bits);
    default:
      return base;
  }
}

// Every result ends in a space so that a caller can append a declarator directly; 32 bits map to
// long, and any unlisted width maps to int.
std::string primIntCType(const TypePrimInt& p) {
  switch (p.bits) {
    case 8:
      return p.isSigned ? "signed char " : "unsigned char ";
    case 16:
      return p.isSigned ? "short " : "unsigned short ";
    case 32:
      return p.isSigned ? "long " : "unsigned long ";
    case 64:
      return p.isSigned ? "long long " : "unsigned long long ";
    default:
      return p.isSigned ? "int " : "unsigned int ";
  }
}

// "union Foo" or "struct Foo" by the first definition; throws with `who`.
std::string userEntity(const TypeName& n, const char* who) {
  // A missing definition list and an empty one are both treated as undefined, and both throw.
  const TypeDefBody* body = n.defs && !n.defs->empty() ? n.defs->front() : nullptr;
  if (!body) throw CompilerError(n.name + " isn't found in " + who);
  // A TypeDefNormal body, the tagged kind, gives "union"; every other body kind gives "struct".
  return (std::holds_alternative<TypeDefNormal>(body->base()) ? "union " : "struct ") + n.name;
}

}  // namespace

// ---- Character encodings --------------------------------------------------

bool isIdentChar(char c) {
  // Explicit ASCII ranges: a char with the high bit set, which is negative where char is signed,
  // falls in none of them and is never an identifier character.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char getUpperLowerEncodeChar1(bool upper, char c) {
  if (isIdentChar(c)) return upper ? asciiUpper(c) : c;
  // The cast to unsigned char keeps a high byte non-negative before the modulo; '-' (45) gives 45
  // % 26 = 19, so 'A' + 19 = 'T'.
  return static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
}

namespace {
// Appends what getUpperLowerEncodeChars gives, without a string per character.
void appendEncoded(std::string& out, bool upper, char c) {
  if (isIdentChar(c)) {
    out += upper ? asciiUpper(c) : c;
    return;
  }
  // A non-identifier byte becomes "X" and its hex code ('-' gives "X2D"), so the output is built
  // only of identifier characters.
  out += 'X';
  appendHex(out, static_cast<unsigned char>(c));
}
}  // namespace

std::string getUpperLowerEncodeChars(bool upper, char c) {
  std::string out;
  appendEncoded(out, upper, c);
  return out;
}

std::string getUpperCase(char c) { return std::string(1, getUpperLowerEncodeChar1(true, c)); }
std::string getCapitalize(char c) { return std::string(1, getUpperLowerEncodeChar1(true, c)); }
std::string getLowerCase(char c) { return std::string(1, getUpperLowerEncodeChar1(false, c)); }

std::string concatMapUpperCase(std::string_view s) {
  std::string out;
  // This is only a lower bound: an encoded character takes two or three characters, "X" and one or
  // two hex digits, so the string may still grow.
  out.reserve(s.size());
  for (char c : s) appendEncoded(out, true, c);
  return out;
}

std::string concatMapCapitalize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Only index 0 is raised; a later encoded character keeps its upper-case hex digits in every
  // form.
  for (std::size_t i = 0; i < s.size(); ++i) appendEncoded(out, i == 0, s[i]);
  return out;
}

std::string concatMapLowerCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) appendEncoded(out, false, c);
  return out;
}

std::string getUpperCase(std::string_view s) { return concatMapUpperCase(s); }
std::string getCapitalize(std::string_view s) { return concatMapCapitalize(s); }
std::string getLowerCase(std::string_view s) { return concatMapLowerCase(s); }

std::string getUpperCase(TMethodName m) { return upperAll(methodBareName(m)); }
std::string getCapitalize(TMethodName m) { return upperFirst(methodBareName(m)); }
std::string getLowerCase(TMethodName m) { return methodBareName(m); }

// A primitive type goes through its C name here, so a signed 8-bit integer gives "INT8", "Int8"
// and "int8".
std::string getUpperCase(const TypeRef& t) { return upperAll(getTypeName(t)); }
std::string getCapitalize(const TypeRef& t) { return upperFirst(getTypeName(t)); }
std::string getLowerCase(const TypeRef& t) { return getTypeName(t); }

std::string getUpperCase(const FieldSpec& f) { return getUpperCase(f.type); }
std::string getCapitalize(const FieldSpec& f) { return getCapitalize(f.type); }
std::string getLowerCase(const FieldSpec& f) { return getLowerCase(f.type); }

// Unlike type and method names, tag names pass through the per-character encoding.
std::string getUpperCase(const TagSpec& t) { return concatMapUpperCase(t.name); }
std::string getCapitalize(const TagSpec& t) { return concatMapCapitalize(t.name); }
std::string getLowerCase(const TagSpec& t) { return concatMapLowerCase(t.name); }

namespace {
std::string_view postfixOf(const FieldAttr& a) {
  // The view points into the attribute and must not outlive `a`; any other attribute kind gives an
  // empty view, which every form turns into "".
  if (const auto* p = std::get_if<FieldAttrPostfix>(&a)) return p->postfix;
  return {};
}
}  // namespace

std::string getUpperCase(const FieldAttr& a) { return concatMapUpperCase(postfixOf(a)); }
std::string getCapitalize(const FieldAttr& a) { return concatMapCapitalize(postfixOf(a)); }
std::string getLowerCase(const FieldAttr& a) { return concatMapLowerCase(postfixOf(a)); }

// ---- GetTypeName ----------------------------------------------------------

const TypeDefBody* firstDefinition(const TypeRef& t) {
  const auto& defs = definitionsOf(t);
  // Only the front entry counts, and an empty list gives null rather than throwing as userEntity
  // does.
  return defs.empty() ? nullptr : defs.front();
}

const TypeRef& getType(const TypeRef& t) { return t; }
const TypeRef& getType(const FieldSpec& f) { return f.type; }
const TypeRef& getType(const TypeDefSpec& d) { return d.type; }

std::string getTypeName(const TypeRef& t) {
  if (const auto* n = std::get_if<TypeName>(&t)) return n->name;
  if (const auto* p = std::get_if<TypePrimInt>(&t)) return primIntName(*p);
  // Any kind that is neither a name nor an integer is named "QLstring".
  return "QLstring";
}

std::string getTypeType(const TypeRef& t) {
  // A user type is referred to by pointer: a TypeDefNormal named Foo gives "union Foo *", and an
  // undefined name throws with "getTypeType" in the message.
  if (const auto* n = std::get_if<TypeName>(&t)) return userEntity(*n, "getTypeType") + " *";
  if (const auto* p = std::get_if<TypePrimInt>(&t)) return primIntCType(*p);
  return "struct QLstring *";
}

std::string getTypeTypeForEntity(const TypeRef& t) {
  // Only user types differ from getTypeType, losing the trailing " *"; integers and strings keep
  // their value types.
  if (const auto* n = std::get_if<TypeName>(&t)) return userEntity(*n, "getTypeTypeForEntity");
  return getTypeType(t);
}

std::string getFileName(const TypeRef& t, std::string_view suffix) {
  std::string base;
  if (const auto* n = std::get_if<TypeName>(&t))
    base = n->name;
  else if (std::holds_alternative<TypePrimInt>(t))
    base = "00PrimInt";
  else
    base = "QLstring";
  // The suffix is appended as given, with no separator, and every integer width shares the base
  // "00PrimInt", so int8 and uint64 name the same file.
  base += suffix;
  return base;
}

std::string getTypeName(const FieldSpec& f) { return getTypeName(f.type); }
std::string getTypeType(const FieldSpec& f) { return getTypeType(f.type); }
std::string getTypeTypeForEntity(const FieldSpec& f) { return getTypeTypeForEntity(f.type); }
std::string getFileName(const FieldSpec& f, std::string_view suffix) { return getFileName(f.type, suffix); }
std::string getTypeName(const TypeDefSpec& d) { return getTypeName(d.type); }
std::string getTypeType(const TypeDefSpec& d) { return getTypeType(d.type); }
std::string getTypeTypeForEntity(const TypeDefSpec& d) { return getTypeTypeForEntity(d.type); }
std::string getFileName(const TypeDefSpec& d, std::string_view suffix) { return getFileName(d.type, suffix); }

// ---- GetField, GetTagName, attribute finders ------------------------------

std::int64_t getFieldIx(const FieldSpec& f) {
  const auto* a = firstOf<FieldIx>(f.attrs);
  // An absent FieldIx yields 0, the same value as an explicit index of 0.
  return a ? a->ix : 0;
}
const std::string& getFieldName(const FieldSpec& f) {
  const auto* a = firstOf<FieldName>(f.attrs);
  return a ? a->name : kEmpty;
}
// The tag's index and name come from its own attribute list through the shared tag finders.
std::int64_t getFieldIx(const TagSpec& t) { return getTagFieldIx(t.attrs); }
const std::string& getFieldName(const TagSpec& t) { return getTagFieldName(t.attrs); }

const std::string& getTagName(const TagSpec& t) { return t.name; }

const std::string& getTagLiteral(const TagSpec& t) {
  const auto* a = firstOf<TagLiteral>(t.attrs);
  return a ? a->literal : kEmpty;
}
const std::string& getTagFieldName(const std::vector<TagAttr>& attrs) {
  const auto* a = firstOf<TagFieldName>(attrs);
  return a ? a->name : kEmpty;
}
std::int64_t getTagFieldIx(const std::vector<TagAttr>& attrs) {
  const auto* a = firstOf<TagFieldIx>(attrs);
  return a ? a->ix : 0;
}
std::int64_t getTagTLVType(const TagSpec& t) {
  const auto* a = firstOf<TagAttrTLVType>(t.attrs);
  return a ? a->type : 0;
}
const std::string& getFieldPostfix(const FieldSpec& f) {
  const auto* a = firstOf<FieldAttrPostfix>(f.attrs);
  return a ? a->postfix : kEmpty;
}
const std::vector<FieldAttr>& getFieldAttr(const FieldSpec& f) { return f.attrs; }
const TypeRef& getFieldType(const FieldSpec& f) { return f.type; }
// Decided by exclusion: every TypeRef kind other than TypeName counts as primitive.
bool isPrimitiveType(const TypeRef& t) { return !std::holds_alternative<TypeName>(t); }

// ---- ShowPos --------------------------------------------------------------

std::optional<SourcePos> getPos(const FieldAttr& a) {
  if (const auto* p = std::get_if<FieldSourcePos>(&a)) return p->pos;
  return std::nullopt;
}
std::optional<SourcePos> getPos(const TagAttr& a) {
  if (const auto* p = std::get_if<TagSourcePos>(&a)) return p->pos;
  return std::nullopt;
}
std::optional<SourcePos> getPos(const TypeDefAttr& a) {
  if (const auto* p = std::get_if<TypeDefSourcePos>(&a)) return p->pos;
  return std::nullopt;
}
// The first attribute that carries a position wins, through getPosList; a field with none gives
// nullopt.
std::optional<SourcePos> getPos(const FieldSpec& f) { return getPosList(f.attrs); }
std::optional<SourcePos> getPos(const TagSpec& t) { return getPosList(t.attrs); }
std::optional<SourcePos> getPos(const TypeDefBody& b) {
  // Visits whichever kind the body holds and searches that kind's attrs, so every body alternative
  // must have an attrs member for this to compile.
  return std::visit([](const auto& v) { return getPosList(v.attrs); }, b.base());
}
std::optional<SourcePos> getPos(const TypeDefSpec& d) { return getPos(d.body); }

std::string showOptionalPos(const std::optional<SourcePos>& p) {
  // A missing position prints as "Unknown position" rather than failing.
  return p ? showSourcePos(*p) : std::string("Unknown position");
}

}  // namespace kelvarn
