// A seeded generator of definition files covering the whole definition
// language, for checking that every file kelvarn accepts gives a library
// that builds and works, and that every file it refuses deserves it.
//
//   defgen SEED FILE.kv [--late]
//
// writes the definitions to FILE.kv and the options kelvarn is to be run
// with (one per line, possibly none) to FILE.args, and prints the verdict
// the generator expects: "accept", or "refuse <what clashes>".
//
// A file holds tagged types (alternatives with and without literal, literals
// that begin one another, left recursion, alternatives that are only their
// own type or a macro of it, fields of every integer width,
// strings, user types, postfix literals, function pointers, tlvtype
// numbers, per-tag naming rules) and containers (of
// integers, strings, tagged types and containers, with sizes and method
// lists), macros of one and of several fields, the naming statements with
// their patterns, the TLV format statement and -w. Names are drawn so that
// they cannot clash by accident: types are "T<n>_<word>" (now and then a
// tagged type takes a name of the generated code's locals), tags "<word>_<n>",
// with numbers used once per file. The generator works out every C name
// that kelvarn derives (tag names under the naming rules, field and member
// names) and redraws a file in which they would clash by accident. In some
// files it puts one clash on purpose, of a kind a user may well write: a
// field named like a keyword or a macro of the C headers, a tag named like a
// parameter of its type's functions, a macro used twice without naming its
// uses, and so on; those files must be refused.
//
// With --late, some tagged types are drawn as families whose alternatives
// share a beginning and part later: a shared leading literal (or none, the
// alternatives then beginning with fields, of one type or of different
// types) and shared fields of the type itself, of other types or of
// integers and strings, with shared postfixes, after which the alternatives
// part at a closing literal, end where another goes on, or go on
// differently; now and then their leading literals begin one another ("<",
// "<<", "<<<"). Their values nest, through the type itself and through the
// other types, and close in any order.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// splitmix64: a small generator whose sequence is the same everywhere.
class Rand {
 public:
  explicit Rand(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  std::uint64_t state_;
};

const std::vector<std::string> kTypeWords{"shape", "node",  "item", "expr", "pair",
                                          "entry", "point", "tree", "rec",  "cell"};
const std::vector<std::string> kTagWords{"circle", "rect", "leaf", "branch", "num",  "add",
                                         "empty",  "some", "none", "text",   "pair", "call"};
// Field names a user writes; none clashes with C or the library as a member.
const std::vector<std::string> kFieldWords{
    "x",    "y",     "z",     "name",   "value", "left", "right",  "data",  "id",     "count", "size",  "kind",
    "key",  "width", "first", "last",   "body",  "head", "parent", "child", "items",  "text",  "score", "flag",
    "mode", "min",   "max",   "offset", "line",  "col",  "pos",    "index", "length", "free",  "next",  "prev"};
const std::vector<std::string> kIntTypes{"int8",  "int16",  "int32",  "int64",  "int",
                                         "uint8", "uint16", "uint32", "uint64", "uint"};
const std::vector<std::string> kPostfixWords{"pt", "end", "s", "k", "cm", "v"};
// Names of the generated code's locals and parameters, which a tagged type
// may take.
const std::vector<std::string> kLocalNames{"x", "cx", "l", "field", "length", "head", "total", "tail", "retval"};

// Names that a user may plausibly write and that clash with C: keywords,
// macros of the headers the library includes, and the library's own names.
const std::vector<std::string> kKeywordNames{"default", "int",  "if",  "struct", "return", "char", "switch",
                                             "case",    "long", "for", "union",  "bool",   "auto", "register"};
const std::vector<std::string> kMacroNames{"NULL",  "EOF",     "errno", "unix",  "linux",    "BUFSIZ",
                                           "EPERM", "INT_MAX", "stdin", "EINTR", "PATH_MAX", "RAND_MAX"};
// A type clashes where its union would: with the tags of the library and
// of the C headers, and with the library's files.
const std::vector<std::string> kLibraryTypeNames{"GCfunc",  "QLstring", "Tags",      "iovec",
                                                 "timeval", "textread", "GC_walker", "GC_context"};
// Literals that the text's tokens may run into: a string's quotes, an
// escape, blanks, numbers and signs, words that begin one another.
const std::vector<std::string> kScannerLiterals{"\"",  "\"a\"", "\\",    "a b", "m ",  "m",  "12",   "-", "1x",
                                                "q\"", "end",   "endif", "z1",  "z10", " (", "\"\"", "0"};
const std::vector<std::string> kScannerTails{" ", "1", "\"", "0", "if", " x", "\\"};
const std::vector<std::string> kLibraryTagNames{"exit", "free", "malloc", "x", "head", "QLstring", "printf", "a-b"};

// The three case forms of the naming patterns, with the encoding of every
// character that is no letter, digit or '_'.
std::string encode(const std::string& s, int form) {  // 0 lower, 1 capitalize, 2 upper
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isalnum(c) || c == '_') {
      const bool up = form == 2 || (form == 1 && i == 0);
      out += up ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "X%X", c);
      out += hex;
    }
  }
  return out;
}
std::string typeForm(const std::string& s, int form) {
  std::string out = s;
  if (form == 2)
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (form == 1 && !out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

bool isIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A tag naming pattern: its text and how it names (type, tag, postfixes).
struct TagPattern {
  std::string text;
  int typeForm;           // -1: no type word
  int tagForm;            // -1: no tag word
  bool tagTypeWord;       // {TagType}: the tag, or the type when the tag is empty
  bool allLiteral;        // {_all_literal}: "_" and each field's postfix
  std::string separator;  // literal between type and tag
};
const std::vector<TagPattern> kTagPatterns{
    {"{Type}_{Tag}{_all_literal}", 1, 1, false, true, "_"},
    {"{TYPE}_{TAG}{_all_literal}", 2, 2, false, true, "_"},
    {"{type}x{tag}{_all_literal}", 0, 0, false, true, "x"},
    {"{Type}{TagType}{_all_literal}", 1, -1, true, true, ""},
};

struct Field {
  std::string type;     // as written
  std::string name;     // written name, "" for none
  std::string postfix;  // postfix literal, "" for none
};

struct FuncPtr {
  std::string result, name;
  std::vector<std::string> args;
};

struct Alternative {
  std::string literal;  // "" for none
  std::vector<Field> fields;
  std::vector<FuncPtr> funcptrs;
  int tlvtype = 0;  // 0: counted
  const TagPattern* ownTagNaming = nullptr;
  std::string ownFieldNaming;  // "" for none, else a pattern with {index}
  // Macro uses among the fields: index in `fields` -> (macro, use name).
  std::map<std::size_t, std::pair<int, std::string>> macroUses;
};

struct Macro {
  std::string name;
  std::string leading;  // a leading literal, "" for none
  std::vector<Field> fields;
};

struct Type {
  std::string name;
  bool container = false;
  std::vector<Alternative> alternatives;
  Field element;
  std::string sizes;    // "" or e.g. "1 *" / "* 9" around the element
  std::string methods;  // "" or a method list
};

class Generator {
 public:
  Generator(std::uint64_t seed, bool late) : r_(seed), late_(late) {}

  // Draws a file until its names are sound, then perhaps puts in one clash.
  void run(std::ostream& kv, std::vector<std::string>& args, std::string& verdict) {
    for (;;) {
      draw();
      std::string why;
      if (!cNamesClash(why)) break;  // else drawn by accident: draw again
    }
    verdict = "accept";
    if (r_.chance(40)) verdict = "refuse " + injectClash();
    write(kv);
    if (weak_) args.push_back("-w");
  }

 private:
  int fresh() { return ++counter_; }

  std::string anyFieldType(bool users) {
    const int k = r_.below(10);
    if (k < 5 || !users || types_.empty()) return r_.pick(kIntTypes);
    if (k < 7) return "string";
    return types_[static_cast<std::size_t>(r_.below(static_cast<int>(types_.size())))].name;
  }

  void draw() {
    types_.clear();
    macros_.clear();
    statements_.clear();
    counter_ = 0;
    weak_ = r_.chance(25);
    tagPattern_ = r_.chance(30) ? &r_.pick(kTagPatterns) : nullptr;
    fieldPattern_ = r_.chance(30) ? r_.pick(std::vector<std::string>{"f{index}", "fld{index}_", "m{index}x"}) : "";
    if (r_.chance(40))
      statements_.push_back("% FunctionNaming = " +
                            r_.pick(std::vector<std::string>{
                                "{Type}{Method}{AdditionalParts}", "{TYPE}_{METHOD}{_ADDITIONAL_PARTS}",
                                "k_{type}_{method}{_additional_parts}", "{Method}{Type}{_Additional_Parts}"}) +
                            " ;");
    if (tagPattern_) statements_.push_back("% TagNaming = " + tagPattern_->text + " ;");
    if (!fieldPattern_.empty()) statements_.push_back("% FieldNaming = " + fieldPattern_ + " ;");
    if (r_.chance(10)) statements_.push_back("% TLVformat = {type}{length} ;");

    const int typeCount = 2 + r_.below(5);
    for (int i = 0; i < typeCount; ++i) {
      Type t;
      t.name = "T" + std::to_string(fresh()) + "_" + r_.pick(kTypeWords);
      t.container = r_.chance(35);
      if (!t.container && r_.chance(10)) {
        const std::string& local = r_.pick(kLocalNames);
        if (!std::count_if(types_.begin(), types_.end(), [&](const Type& u) { return u.name == local; }))
          t.name = local;
      }
      types_.push_back(t);
    }
    if (r_.chance(35)) drawMacros();
    for (auto& t : types_) {
      if (t.container)
        drawContainer(t);
      else if (late_ && r_.chance(45))
        drawLate(t);
      else
        drawTagged(t);
    }
  }

  // A field of a family of alternatives that part late: mostly a value
  // that nests (the type itself or another tagged type), now and then an
  // integer or a string.
  std::string lateFieldType(const Type& t) {
    const int k = r_.below(20);
    if (k < 9) return t.name;
    if (k < 15) {
      std::vector<std::string> tagged;
      for (const auto& u : types_)
        if (!u.container) tagged.push_back(u.name);
      return r_.pick(tagged);
    }
    if (k < 18) return r_.pick(kIntTypes);
    return "string";
  }

  // Alternatives that share a beginning and part later (see --late above).
  // Every one is named by {Type}_{Tag}{_all_literal}, so they may share
  // their leading literal; where a drawn family would name two alike, the
  // file is drawn again.
  void drawLate(Type& t) {
    static const std::vector<std::string> leads{"<", "(", "[", "if", "{", "@"};
    static const std::vector<std::string> between{",", ";", ":", "then", "", ""};
    static const std::vector<std::string> closers{">", "]", ")", "end", "!", "fi", ">>", "."};
    const bool literalLess = r_.chance(30);
    const std::string lead = literalLess ? "" : r_.pick(leads);
    const bool growingLeads = !literalLess && r_.chance(25);  // "<", "<<", "<<<"
    std::vector<Field> common;
    const int shared = (literalLess ? 1 : 0) + r_.below(3);
    for (int j = 0; j < shared; ++j) common.push_back(Field{lateFieldType(t), "", r_.pick(between)});
    std::vector<std::string> ends = closers;
    for (std::size_t i = ends.size(); i > 1; --i)
      std::swap(ends[i - 1], ends[static_cast<std::size_t>(r_.below(static_cast<int>(i)))]);
    const int count = 2 + r_.below(2);
    for (int i = 0; i < count; ++i) {
      Alternative a;
      a.ownTagNaming = &kTagPatterns[0];
      a.literal = lead;
      if (growingLeads)
        for (int k = 0; k < i; ++k) a.literal += lead.back();
      const int take = r_.below(shared + 1);
      a.fields.assign(common.begin(), common.begin() + take);
      // Literal-less alternatives begin with fields of different types
      // now and then.
      if (literalLess && take > 0 && r_.chance(30)) a.fields[0].type = lateFieldType(t);
      const std::string& end = ends[static_cast<std::size_t>(i)];
      switch (r_.below(3)) {
        case 0:  // a closing literal after one more value
          a.fields.push_back(Field{lateFieldType(t), "", end});
          break;
        case 1:  // ends with what it shares, closed by its own literal
          if (a.fields.empty())
            a.fields.push_back(Field{lateFieldType(t), "", end});
          else
            a.fields.back().postfix = end;
          break;
        default:  // goes on with more values
          for (int k = 1 + r_.below(2); k > 0; --k) a.fields.push_back(Field{lateFieldType(t), "", r_.pick(between)});
          if (a.fields.back().postfix.empty()) a.fields.back().postfix = end;
          break;
      }
      if (literalLess && a.fields.size() == 1 && a.fields[0].postfix.empty()) a.fields[0].postfix = end;
      t.alternatives.push_back(a);
    }
    // A leaf, which ends the nesting.
    Alternative leaf;
    leaf.literal = "q" + std::to_string(fresh());
    if (r_.chance(30)) leaf.fields.push_back(Field{r_.pick(kIntTypes), "", ""});
    t.alternatives.insert(t.alternatives.begin() + r_.below(static_cast<int>(t.alternatives.size()) + 1), leaf);
  }

  void drawMacros() {
    const int count = 1 + r_.below(2);
    for (int i = 0; i < count; ++i) {
      Macro m;
      m.name = "M" + std::to_string(fresh());
      if (r_.chance(20)) m.leading = "k" + std::to_string(fresh());
      const int fields = 1 + r_.below(3);
      for (int j = 0; j < fields; ++j) {
        Field f{anyFieldType(true), r_.chance(60) ? std::string("m") + "xyz"[j] : "", ""};
        if (r_.chance(25)) f.postfix = r_.pick(kPostfixWords);
        m.fields.push_back(f);
      }
      macros_.push_back(m);
    }
  }

  void drawContainer(Type& t) {
    const int k = r_.below(10);
    t.element.type = k < 3   ? r_.pick(kIntTypes)
                     : k < 5 ? "string"
                             : types_[static_cast<std::size_t>(r_.below(static_cast<int>(types_.size())))].name;
    if (r_.chance(30)) t.element.name = r_.pick(std::vector<std::string>{"items", "elems", "values", "entries"});
    if (r_.chance(20)) t.sizes = r_.pick(std::vector<std::string>{"1 *", "* 9", "0d0 * 0x64"});
    if (r_.chance(15)) t.methods = "[add (), get as at ()]";
  }

  void drawTagged(Type& t) {
    const int count = 1 + r_.below(4);
    int nextExplicit = 1000;
    for (int i = 0; i < count; ++i) {
      Alternative a;
      const bool unnamed = r_.chance(15);
      // Under a tag naming pattern a literal may hold any character: the
      // pattern spells it ("a-b" as AX2Db). Now and then a literal begins
      // with the one before it, as a longer word or followed by a sign,
      // which the reader must tell apart.
      const std::string before = t.alternatives.empty() ? "" : t.alternatives.back().literal;
      // Now and then one of the texts that the scanner's tokens may take
      // for another: quotes, backslashes, blanks, digits and signs, or the
      // literal before followed by one of them.
      if (!unnamed && tagPattern_ && r_.chance(25)) {
        a.literal = !before.empty() && r_.chance(50) ? before + r_.pick(kScannerTails) : r_.pick(kScannerLiterals);
        for (const Alternative& other : t.alternatives)
          if (other.literal == a.literal) a.literal += std::to_string(fresh());
      } else if (!unnamed && !before.empty() && r_.chance(20))
        a.literal = before + (tagPattern_ && r_.chance(50) ? "=" : "x");
      else if (!unnamed)
        a.literal = r_.pick(kTagWords) + (tagPattern_ && r_.chance(20) ? "-" : "_") + std::to_string(fresh());
      std::set<std::string> names;
      const int fields = (unnamed ? 1 : 0) + r_.below(4);
      // An alternative without literal may begin with its own type: left
      // recursion, which the reader reads by extending the value before.
      const bool leftRecursive = unnamed && r_.chance(30);
      for (int j = 0; j < fields; ++j) {
        Field f{j == 0 && leftRecursive ? t.name : anyFieldType(true), "", ""};
        if (r_.chance(50)) {
          const std::string& w = r_.pick(kFieldWords);
          if (names.insert(w).second) f.name = w;
        }
        if (r_.chance(15) || (unnamed && j == 0))
          f.postfix = tagPattern_ && !(unnamed && j == 0) && r_.chance(30) ? r_.pick(kScannerLiterals)
                                                                           : "p" + std::to_string(fresh());
        a.fields.push_back(f);
      }
      // Macro uses, never first in an alternative without literal (its
      // leading literal would become the tag name).
      if (!macros_.empty() && r_.chance(50)) {
        const int m = r_.below(static_cast<int>(macros_.size()));
        const bool twice = r_.chance(30);
        for (int use = 0; use < (twice ? 2 : 1); ++use) {
          std::string useName;
          if (twice || r_.chance(30)) useName = use == 0 ? "from" : "to";
          a.macroUses[a.fields.size()] = {m, useName};
          a.fields.push_back(Field{macros_[static_cast<std::size_t>(m)].name, useName, ""});
        }
      }
      if (r_.chance(15)) {
        FuncPtr fp{anyFieldType(true), "fn_" + r_.pick(kFieldWords), {}};
        const int args = r_.below(3);
        for (int k = 0; k < args; ++k) fp.args.push_back(anyFieldType(true));
        a.funcptrs.push_back(fp);
      }
      if (r_.chance(15)) {
        a.tlvtype = nextExplicit + r_.below(50);
        nextExplicit += 1000;
      }
      if (r_.chance(5)) a.ownTagNaming = &kTagPatterns[0];
      if (r_.chance(5)) a.ownFieldNaming = "alt" + std::to_string(fresh()) + "_{index}";
      t.alternatives.push_back(a);
    }
    if (r_.chance(12)) drawOnlyItsType(t);
  }

  // An alternative that is only its own type, or a macro of it, among the
  // others: its tag comes from the tag naming statement or its own naming
  // (without either it would be the type's name).
  void drawOnlyItsType(Type& t) {
    Alternative a;
    if (!tagPattern_ || r_.chance(50)) a.ownTagNaming = &r_.pick(kTagPatterns);
    if (r_.chance(40)) {
      macros_.push_back(Macro{"M" + std::to_string(fresh()), "", {Field{t.name, "", ""}}});
      a.macroUses[0] = {static_cast<int>(macros_.size() - 1), ""};
      a.fields.push_back(Field{macros_.back().name, "", ""});
    } else {
      a.fields.push_back(Field{t.name, "", ""});
    }
    t.alternatives.insert(t.alternatives.begin() + r_.below(static_cast<int>(t.alternatives.size()) + 1), a);
  }

  // ---- The names kelvarn derives ------------------------------------------

  // The fields of an alternative after the macros: (name, postfix).
  std::vector<Field> expanded(const Alternative& a, std::string& tagPrefix) const {
    std::vector<Field> out;
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
      const auto use = a.macroUses.find(i);
      if (use == a.macroUses.end()) {
        out.push_back(a.fields[i]);
        continue;
      }
      const Macro& m = macros_[static_cast<std::size_t>(use->second.first)];
      if (!m.leading.empty()) {
        if (out.empty())
          tagPrefix += m.leading;
        else
          out.back().postfix += m.leading;
      }
      const std::string& useName = use->second.second;
      for (std::size_t j = 0; j < m.fields.size(); ++j) {
        Field f = m.fields[j];
        if (!useName.empty())
          f.name = m.fields.size() == 1 ? useName : useName + "_" + (f.name.empty() ? std::to_string(j + 1) : f.name);
        out.push_back(f);
      }
    }
    return out;
  }

  std::string fieldName(const Field& f, std::size_t index) const {
    if (!f.name.empty()) return f.name;
    return applyFieldPattern(fieldPattern_.empty() ? "m{index}" : fieldPattern_, index);
  }
  static std::string applyFieldPattern(const std::string& pattern, std::size_t index) {
    std::string out = pattern;
    const auto at = out.find("{index}");
    if (at != std::string::npos) out.replace(at, 7, std::to_string(index));
    return out;
  }

  std::string tagName(const Type& t, const Alternative& a, const std::vector<Field>& fields,
                      const std::string& literal) const {
    const TagPattern* p = a.ownTagNaming ? a.ownTagNaming : tagPattern_;
    if (!p) {
      if (!literal.empty()) return literal;
      std::string out = t.name;
      for (const auto& f : fields) out += encode(f.postfix, 0);
      return out;
    }
    std::string out;
    if (p->typeForm >= 0) out += typeForm(t.name, p->typeForm);
    out += p->separator;
    if (p->tagForm >= 0) out += encode(literal, p->tagForm);
    if (p->tagTypeWord) out += literal.empty() ? typeForm(t.name, 1) : encode(literal, 1);
    if (p->allLiteral)
      for (const auto& f : fields) out += "_" + encode(f.postfix, 0);
    return out;
  }

  // Whether the drawn names would clash in C (then the file is drawn again).
  bool cNamesClash(std::string& why) const {
    std::set<std::string> tags, typeNames;
    for (const auto& t : types_) typeNames.insert(t.name);
    for (const auto& t : types_) {
      if (t.container) {
        const std::string tag = tagName(t, Alternative{}, {t.element}, "");
        if (!tags.insert(tag).second) return why = "tag " + tag, true;
        continue;
      }
      std::set<std::string> members;
      for (std::size_t i = 0; i < t.alternatives.size(); ++i) {
        const Alternative& a = t.alternatives[i];
        std::string prefix;
        const std::vector<Field> fields = expanded(a, prefix);
        const std::string tag = tagName(t, a, fields, a.literal + prefix);
        if (!isIdentifier(tag) || !tags.insert(tag).second || typeNames.count(tag)) return why = "tag " + tag, true;
        const std::string member = applyFieldPattern(
            a.ownFieldNaming.empty() ? (fieldPattern_.empty() ? "m{index}" : fieldPattern_) : a.ownFieldNaming, i + 1);
        if (!members.insert(member).second) return why = "member " + member, true;
        std::set<std::string> names;
        for (std::size_t j = 0; j < fields.size(); ++j)
          if (!names.insert(fieldName(fields[j], j + 1)).second) return why = "field", true;
        for (const auto& fp : a.funcptrs)
          if (!names.insert(fp.name).second) return why = "funcptr", true;
      }
    }
    return false;
  }

  // ---- Clashes on purpose ---------------------------------------------------

  Type* someTagged() {
    for (auto& t : types_)
      if (!t.container) return &t;
    return nullptr;
  }
  Type* someContainer() {
    for (auto& t : types_)
      if (t.container) return &t;
    return nullptr;
  }

  // Puts one clash into the file and tells what it is. Clashes of derived
  // names are checked with the generator's own reckoning, and another kind
  // is chosen where the file does not give one.
  std::string injectClash() {
    for (;;) {
      const auto types = types_;
      const auto macros = macros_;
      const auto statements = statements_;
      const auto fieldPattern = fieldPattern_;
      const int kind = r_.below(14);
      const std::string what = injectClashOfKind(kind);
      std::string why;
      if (!what.empty() && (kind < 8 || kind == 13 || cNamesClash(why))) return what;
      types_ = types;
      macros_ = macros;
      statements_ = statements;
      fieldPattern_ = fieldPattern;
    }
  }

  std::string injectClashOfKind(int kind) {
    Type* tagged = someTagged();
    Type* container = someContainer();
    {
      switch (kind) {
        case 0:
          if (!tagged) break;
          tagged->alternatives[0].fields.push_back(Field{"int32", r_.pick(kKeywordNames), ""});
          return "a field named like a C keyword";
        case 1:
          if (!tagged) break;
          tagged->alternatives[0].fields.push_back(Field{"int8", r_.pick(kMacroNames), ""});
          return "a field named like a macro of the C headers";
        case 2:
          if (!tagged) break;
          tagged->alternatives[0].fields.push_back(Field{"int8", "dup", ""});
          tagged->alternatives[0].fields.push_back(Field{"string", "dup", ""});
          return "two fields of one name";
        case 3: {
          if (!tagged) break;
          Macro m{"P" + std::to_string(fresh()), "", {Field{"int32", "px", ""}, Field{"int32", "py", ""}}};
          macros_.push_back(m);
          Alternative& a = tagged->alternatives[0];
          for (int use = 0; use < 2; ++use) {
            a.macroUses[a.fields.size()] = {static_cast<int>(macros_.size() - 1), ""};
            a.fields.push_back(Field{m.name, "", ""});
          }
          return "a macro of named fields used twice";
        }
        case 4:
          if (!tagged) break;
          tagged->alternatives[0].fields.push_back(Field{"int8", "draw", ""});
          tagged->alternatives[0].funcptrs.push_back(FuncPtr{"int32", "draw", {}});
          return "a function pointer named like a field";
        case 5:
          if (!container) break;
          container->element.name = r_.pick(std::vector<std::string>{"next", "prev", "chunk_num"});
          return "a container element named like a link of its chunk";
        case 6:
          oldName_ = types_.back().name;
          types_.back().name = r_.pick(kLibraryTypeNames);
          renameReferences();
          return "a type named like a name of the library or the C headers";
        case 7: {
          if (!tagged || tagPattern_ || tagged->alternatives[0].ownTagNaming) break;
          std::string prefix;
          (void)expanded(tagged->alternatives[0], prefix);
          if (!prefix.empty()) break;  // a macro's leading literal would be part of the tag
          tagged->alternatives[0].literal = r_.pick(r_.chance(50) ? kKeywordNames : kLibraryTagNames);
          return "a tag named like a keyword or a name of the library";
        }
        case 8: {
          if (tagPattern_) break;
          Type* second = nullptr;
          for (auto& t : types_)
            if (!t.container && &t != tagged && !t.alternatives[0].ownTagNaming) second = &t;
          if (!second || tagged->alternatives[0].ownTagNaming || tagged->alternatives[0].literal.empty()) break;
          second->alternatives[0].literal = tagged->alternatives[0].literal;
          return "one tag in two types";
        }
        case 9:
          // Common to all alternatives, the field has a getter of its own
          // name, whose key is that of gettag.
          if (!tagged) break;
          for (auto& a : tagged->alternatives) a.fields.push_back(Field{"int8", "tag", ""});
          return "a field of every alternative named tag (its getter against gettag)";
        case 10: {
          if (!tagged || tagPattern_) break;
          Alternative a;  // no literal, no postfix: named like its type
          a.fields.push_back(Field{"int8", "", ""});
          tagged->alternatives.push_back(a);
          return "an alternative without literal named like its type";
        }
        case 11: {
          // A field naming pattern without {index}: every unnamed field and
          // member gets one name.
          bool twoUnnamed = false;
          for (const auto& t : types_)
            if (!t.container && t.alternatives.size() >= 2) twoUnnamed = true;
          if (!twoUnnamed) break;
          fieldPattern_ = "fld";
          for (auto& s : statements_)
            if (s.rfind("% FieldNaming", 0) == 0) s = "% FieldNaming = fld ;";
          if (statements_.empty() || statements_.back() != "% FieldNaming = fld ;")
            statements_.push_back("% FieldNaming = fld ;");
          return "a field naming pattern without {index}";
        }
        case 12:
          // Without {type} the functions of all integer types share names.
          for (auto& s : statements_)
            if (s.rfind("% FunctionNaming", 0) == 0) s.clear();
          statements_.push_back("% FunctionNaming = {method}{_additional_parts} ;");
          return "a function naming pattern without the type";
        case 13: {
          // Named like a parameter of its type's functions: the setters'
          // arg, a constructor's arg_<field>, the readers' and decoders'.
          if (!tagged || tagPattern_ || tagged->alternatives[0].ownTagNaming) break;
          Alternative& a = tagged->alternatives[0];
          std::string prefix;
          (void)expanded(a, prefix);
          if (!prefix.empty()) break;
          a.fields.push_back(Field{"int8", "level", ""});
          a.literal = r_.pick(std::vector<std::string>{"arg", "arg_level", "size", "depth", "str", "cont0"});
          return "a tag named like a parameter of its type's functions";
        }
      }
      return "";
    }
  }

  // After a type was renamed: every field and element that named it.
  void renameReferences() {
    const std::string now = types_.back().name;
    for (auto& t : types_) {
      auto fix = [&](std::string& type) {
        if (type == oldName_) type = now;
      };
      fix(t.element.type);
      for (auto& a : t.alternatives) {
        for (auto& f : a.fields) fix(f.type);
        for (auto& fp : a.funcptrs) {
          fix(fp.result);
          for (auto& arg : fp.args) fix(arg);
        }
      }
    }
    for (auto& m : macros_)
      for (auto& f : m.fields)
        if (f.type == oldName_) f.type = now;
  }

  // ---- Writing --------------------------------------------------------------

  // A literal as the definitions spell it: quotes and backslashes escaped.
  static std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }

  static std::string fieldText(const Field& f) {
    std::string s = f.type;
    if (!f.name.empty()) s += " {" + f.name + "}";
    if (!f.postfix.empty()) s += " " + quoted(f.postfix);
    return s;
  }

  void write(std::ostream& out) const {
    out << "-- generated definitions\n";
    for (const auto& s : statements_)
      if (!s.empty()) out << s << "\n";
    for (const auto& m : macros_) {
      out << m.name << " =";
      if (!m.leading.empty()) out << " \"" << m.leading << "\"";
      for (const auto& f : m.fields) out << " " << fieldText(f);
      out << " ;\n";
    }
    for (const auto& t : types_) {
      out << t.name << " ::=";
      if (t.container) {
        const std::string el = fieldText(t.element);
        if (t.sizes.empty())
          out << " * " << el;
        else if (t.sizes[0] == '*')
          out << " " << el << " " << t.sizes;  // form B: the element before "*"
        else
          out << " " << t.sizes << " " << el;
        if (!t.methods.empty()) out << " " << t.methods;
        out << " ;\n";
        continue;
      }
      for (std::size_t i = 0; i < t.alternatives.size(); ++i) {
        const Alternative& a = t.alternatives[i];
        out << (i == 0 ? " " : "\n    | ");
        std::vector<std::string> attrs;
        if (a.tlvtype) attrs.push_back("tlvtype = " + std::to_string(a.tlvtype));
        if (a.ownTagNaming) attrs.push_back("TagNaming = " + a.ownTagNaming->text);
        if (!a.ownFieldNaming.empty()) attrs.push_back("FieldNaming = " + a.ownFieldNaming);
        for (const auto& fp : a.funcptrs) {
          std::string s = "FuncPtr = " + fp.result + " " + fp.name + " (";
          for (std::size_t k = 0; k < fp.args.size(); ++k) s += (k ? ", " : "") + fp.args[k];
          attrs.push_back(s + ")");
        }
        if (!attrs.empty()) {
          out << "[";
          for (std::size_t k = 0; k < attrs.size(); ++k) out << (k ? ", " : "") << attrs[k];
          out << "] ";
        }
        if (!a.literal.empty()) out << quoted(a.literal);
        for (const auto& f : a.fields) out << " " << fieldText(f);
      }
      out << " ;\n";
    }
  }

  Rand r_;
  bool late_;
  std::vector<Type> types_;
  std::vector<Macro> macros_;
  std::vector<std::string> statements_;
  const TagPattern* tagPattern_ = nullptr;
  std::string fieldPattern_;
  bool weak_ = false;
  int counter_ = 0;
  std::string oldName_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool late = argc == 4 && std::string(argv[3]) == "--late";
  if (argc != 3 && !late) {
    std::cerr << "usage: defgen SEED FILE.kv [--late]\n";
    return 2;
  }
  const std::uint64_t seed = std::stoull(argv[1]);
  const std::string file = argv[2];
  std::ofstream kv(file);
  std::vector<std::string> args;
  std::string verdict;
  Generator(seed, late).run(kv, args, verdict);
  std::ofstream argsFile(file.substr(0, file.size() - 3) + ".args");
  for (const auto& a : args) argsFile << a << "\n";
  std::cout << verdict << "\n";
  return kv && argsFile ? 0 : 1;
}
