// Run at build time: lists the names that the fixed C texts declare at file
// scope, so that the check of generated names learns them from the texts
// themselves.
//
//   kelvarn_scan_names OUT file.h file.c...
//
// writes OUT, one line per name and file:
//   KELVARN_FIXED_NAME("name", kind, "file.h", line)
// where kind is macro (a #define, object-like or function-like), tag (a
// struct, union or enum tag, defined or only mentioned) or ordinary (a
// function, a typedef, an object or an enumerator declared at file scope).
// The texts are plain C as the library's own files are written: every
// branch of a conditional is read (a name declared in any of them is
// listed), and no macro expands to a declaration.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Token {
  std::string text;
  int line;
  bool ident() const { return std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'; }
};

struct Found {
  std::string name, kind;
  int line;
};

// The source without comments, each comment's newlines kept so that lines
// keep their numbers.
std::string withoutComments(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      for (std::size_t j = i; j < (end == std::string::npos ? s.size() : end); ++j)
        if (s[j] == '\n') out += '\n';
      out += ' ';
      if (end == std::string::npos) break;
      i = end + 1;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      --i;
    } else if (s[i] == '"' || s[i] == '\'') {
      const char quote = s[i];
      out += s[i];
      for (++i; i < s.size() && s[i] != quote; ++i) {
        if (s[i] == '\\') out += s[i++];
        out += s[i];
      }
      if (i < s.size()) out += s[i];
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits the text into tokens, noting the macros of its directives and
// leaving the directives out.
std::vector<Token> tokens(const std::string& text, std::vector<Found>& found) {
  std::vector<Token> result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    const int at = ++number;
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#') {
      // A directive, with its continuation lines.
      std::string directive = line;
      while (!directive.empty() && directive.back() == '\\' && std::getline(in, line)) {
        ++number;
        directive.back() = ' ';
        directive += line;
      }
      std::istringstream words(directive.substr(first + 1));
      std::string word;
      words >> std::ws;
      std::string name;
      if (words >> word && word == "define") {
        words >> std::ws;
        while (words && (std::isalnum(words.peek()) || words.peek() == '_')) name += static_cast<char>(words.get());
        if (!name.empty()) found.push_back({name, "macro", at});
      }
      continue;
    }
    for (std::size_t i = 0; i < line.size();) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (std::isspace(c)) {
        ++i;
      } else if (std::isalpha(c) || c == '_') {
        std::size_t j = i;
        while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
        result.push_back({line.substr(i, j - i), at});
        i = j;
      } else if (std::isdigit(c)) {
        std::size_t j = i;
        while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '.')) ++j;
        result.push_back({line.substr(i, j - i), at});
        i = j;
      } else if (c == '"' || c == '\'') {
        std::size_t j = i + 1;
        while (j < line.size() && line[j] != line[i]) j += line[j] == '\\' ? 2 : 1;
        result.push_back({line.substr(i, j + 1 - i), at});
        i = j + 1;
      } else {
        result.push_back({std::string(1, line[i]), at});
        ++i;
      }
    }
  }
  return result;
}

bool isKeyword(const std::string& s) {
  static const std::set<std::string> keywords = {
      "auto",   "break",    "case",     "char",     "const", "continue", "default", "do",     "double",
      "else",   "enum",     "extern",   "float",    "for",   "goto",     "if",      "inline", "int",
      "long",   "register", "restrict", "return",   "short", "signed",   "sizeof",  "static", "struct",
      "switch", "typedef",  "union",    "unsigned", "void",  "volatile", "while",   "_Bool",  "_Noreturn"};
  return keywords.count(s) != 0;
}

// Notes the declarators of one declaration at file scope (without the
// bodies of its structures): each declarator, split at the commas outside
// parentheses, declares the name in (*name), or the name before its first
// '(' at the outer level, or else its last identifier outside brackets that
// is no keyword and does not follow struct, union or enum ("struct X;"
// declares only its tag).
void declarators(const std::vector<Token>& decl, std::vector<Found>& found) {
  if (decl.empty()) return;
  std::size_t from = 0;
  int parens = 0;
  for (std::size_t k = 0; k <= decl.size(); ++k) {
    if (k < decl.size()) {
      if (decl[k].text == "(" || decl[k].text == "[") ++parens;
      if (decl[k].text == ")" || decl[k].text == "]") --parens;
      if (parens != 0 || decl[k].text != ",") continue;
    }
    const Token* name = nullptr;
    int depth = 0;
    for (std::size_t m = from; m < k; ++m) {
      const std::string& u = decl[m].text;
      if (u == "(" && depth == 0 && m + 2 < k && decl[m + 1].text == "*" && decl[m + 2].ident()) {
        name = &decl[m + 2];
        break;
      }
      if ((u == "(" && depth == 0 && name) || u == "=") break;
      if (u == "(" || u == "[") ++depth;
      if (u == ")" || u == "]") --depth;
      const bool tagged =
          m > 0 && (decl[m - 1].text == "struct" || decl[m - 1].text == "union" || decl[m - 1].text == "enum");
      if (depth == 0 && decl[m].ident() && !isKeyword(u) && !tagged) name = &decl[m];
    }
    if (name) found.push_back({name->text, "ordinary", name->line});
    from = k + 1;
  }
}

// The enumerators of the enum body that opens at t[j] ('{').
void enumerators(const std::vector<Token>& t, std::size_t j, std::vector<Found>& found) {
  int depth = 0;
  bool expectName = true;
  for (++j; j < t.size(); ++j) {
    const std::string& u = t[j].text;
    if (u == "(") ++depth;
    if (u == ")") --depth;
    if (depth == 0 && u == "}") return;
    if (depth == 0 && u == ",") {
      expectName = true;
    } else if (expectName && t[j].ident()) {
      found.push_back({u, "ordinary", t[j].line});
      expectName = false;
    }
  }
}

// Notes the tags mentioned anywhere, the enumerators of enum bodies, and the
// declarators of the declarations and function definitions at file scope.
void declarations(const std::vector<Token>& t, std::vector<Found>& found) {
  int braces = 0;
  std::size_t statement = 0;  // where the declaration at file scope began
  std::size_t open = 0;       // the '{' at file scope last opened
  // The declaration from `statement` to `end`, the bodies of its
  // structures left out.
  const auto declaration = [&](std::size_t end) {
    std::vector<Token> decl;
    int inner = 0;
    for (std::size_t k = statement; k < end; ++k) {
      if (t[k].text == "{") ++inner;
      if (inner == 0) decl.push_back(t[k]);
      if (t[k].text == "}") --inner;
    }
    declarators(decl, found);
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string& s = t[i].text;
    if ((s == "struct" || s == "union" || s == "enum") && i + 1 < t.size() && t[i + 1].ident())
      found.push_back({t[i + 1].text, "tag", t[i + 1].line});
    if (s == "enum") {
      const std::size_t j = i + 1 < t.size() && t[i + 1].ident() ? i + 2 : i + 1;
      if (j < t.size() && t[j].text == "{") enumerators(t, j, found);
    }
    if (s == "{" && braces++ == 0) open = i;
    // A function's body ends its definition; a structure's body is followed
    // by the declarators of its declaration.
    if (s == "}" && --braces == 0 && open > statement && t[open - 1].text == ")") {
      declaration(open);
      statement = i + 1;
    }
    if (braces == 0 && s == ";") {
      declaration(i);
      statement = i + 1;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: kelvarn_scan_names OUT header.h...\n";
    return 2;
  }
  std::ostringstream out;
  out << "// Generated by cmake/ScanFixedNames.cpp from the fixed headers; do not edit.\n";
  std::size_t total = 0;
  for (int a = 2; a < argc; ++a) {
    const std::string path = argv[a];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "kelvarn_scan_names: cannot read " << path << "\n";
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Found> found;
    declarations(tokens(withoutComments(text.str()), found), found);
    const std::string file = path.substr(path.find_last_of('/') + 1);
    // Each name once per header and kind, at its first place.
    std::set<std::pair<std::string, std::string>> seen;
    for (const Found& f : found)
      if (seen.insert({f.name, f.kind}).second) {
        out << "KELVARN_FIXED_NAME(\"" << f.name << "\", " << f.kind << ", \"" << file << "\", " << f.line << ")\n";
        ++total;
      }
  }
  if (total == 0) {
    std::cerr << "kelvarn_scan_names: no names found\n";
    return 1;
  }
  const std::string outPath = argv[1];
  std::ofstream file(outPath, std::ios::binary);
  file << out.str();
  return file ? 0 : 1;
}
