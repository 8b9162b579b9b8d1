// The emission writer: lines with holes, blocks, parts and the formatters.
#include "core/Emission.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/PartStore.hpp"

namespace kelvarn {

// The part store is built before `parts_` is bound to it, because `ownParts_` is declared ahead of
// `parts_`; this emission then owns every part it writes.
Emission::Emission(const EmitterEnv& env) : env_(env), ownParts_(std::make_unique<PartStore>()), parts_(*ownParts_) {}
Emission::Emission(const EmitterEnv& env, PartStore& parts) : env_(env), parts_(parts) {}
Emission::~Emission() = default;

// The part that was open is noted before the switch. If `begin` throws, writing goes back to that
// part, so a failed `filepart` leaves the emission where it was. The returned index is what
// `endPart` later resumes.
std::uint32_t Emission::beginPart(const FilePartKey& key) {
  const std::uint32_t outer = parts_.current();
  try {
    parts_.begin(key.file, key.priority, key.subKey);
  } catch (...) {
    parts_.resume(outer);
    throw;
  }
  return outer;
}

// Called from the guard in `filepart`, so the outer part and its level come back even when the
// body throws.
void Emission::endPart(std::uint32_t part, int level) {
  parts_.resume(part);
  level_ = level;
}

// The three key fields are joined with NUL bytes so that different splits cannot give one id;
// ("Foo.h", 110, "TMadd") becomes "Foo.h\0110\0TMadd". Only the first insert of an id returns
// true.
bool Emission::claimFixedPart(const FilePartKey& key) {
  std::string id = key.file;
  id += '\0';
  id += std::to_string(key.priority);
  id += '\0';
  id += key.subKey;
  return fixedParts_.insert(std::move(id)).second;
}

// Scans `$` pairs: the text between two dollars names a hole, an empty name ("$$") gives one `$`,
// and an unclosed `$` or an unknown name throws `logic_error`. "x = $v$;" with v = "3" gives "x =
// 3;". The view points into `scratch_` and holds only until the next fill.
std::string_view Emission::fill(std::string_view text, std::initializer_list<Hole> holes) {
  scratch_.clear();
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t open = text.find('$', i);
    if (open == std::string_view::npos) {
      scratch_.append(text.substr(i));
      break;
    }
    scratch_.append(text.substr(i, open - i));
    const std::size_t close = text.find('$', open + 1);
    if (close == std::string_view::npos)
      throw std::logic_error("line template without closing '$': " + std::string(text));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (name.empty()) {
      scratch_ += '$';
    } else {
      const Hole* hole = nullptr;
      // There is no break, so of several holes with one name the last one listed wins.
      for (const Hole& h : holes)
        if (h.name == name) hole = &h;
      if (!hole)
        throw std::logic_error("line template names no hole '" + std::string(name) + "': " + std::string(text));
      scratch_.append(hole->value);
    }
    i = close + 1;
  }
  return scratch_;
}

void Emission::line(std::string_view text, std::initializer_list<Hole> holes) {
  // Without holes `fill` is skipped, so a `$` in plain text is written as it stands rather than
  // read as a hole.
  parts_.line(level_, holes.size() == 0 ? text : fill(text, holes));
}

void Emission::append(std::string_view text, std::initializer_list<Hole> holes) {
  parts_.text(holes.size() == 0 ? text : fill(text, holes));
}

void Emission::block(std::string_view text, std::initializer_list<Hole> holes) {
  // A raw string's leading line feed goes first. Then the last line goes if it holds only blanks
  // or TABs, which is the indentation before the closing delimiter.
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  if (const std::size_t lastBreak = text.rfind('\n');
      lastBreak != std::string_view::npos && text.find_first_not_of(" \t", lastBreak + 1) == std::string_view::npos)
    text = text.substr(0, lastBreak);
  // Every line of `text` without its indentation, with the indentation in
  // columns (a TAB counts two) and whether it is blank; kept from call to
  // call, so that the text is read once.
  struct BlockLine {
    std::string_view text;
    std::size_t columns;
    bool blank;
  };
  thread_local std::vector<BlockLine> lines;
  lines.clear();
  std::size_t common = std::string_view::npos;
  // The `<=` gives a text ending in a line feed one final empty line, and gives an empty text one
  // blank line.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    std::size_t columns = 0, i = 0;
    for (; i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'); ++i) columns += raw[i] == '\t' ? 2 : 1;
    const bool blank = i == raw.size();
    if (!blank) common = std::min(common, columns);
    lines.push_back({raw.substr(i), columns, blank});
    start = end + 1;
  }
  // An all-blank block shares no indentation, so nothing is dropped.
  if (common == std::string_view::npos) common = 0;
  const int base = level_;
  for (const BlockLine& ln : lines) {
    // With a shared indentation of 2 columns, a line indented 6 columns goes (6 − 2) / 2 = 2
    // levels deeper; an odd column left over is dropped. Blank lines stay at the base level.
    level_ = base + (ln.blank ? 0 : static_cast<int>((ln.columns - common) / 2));
    line(ln.text, holes);
  }
  level_ = base;
}

std::string Emission::name(TMethodName method, const TypeRef& type, std::vector<std::string> suffix) const {
  return env_.name(FunctionNameParts{method, type, std::move(suffix)});
}

std::string Emission::call(TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                           std::initializer_list<std::string_view> args) const {
  // The string type's functions are fixed text, without wrappers.
  std::string text = env_.weak && !std::holds_alternative<TypePrimString>(type) ? "orig" : "";
  text += name(method, type, std::move(suffix));
  text += "(cx";
  for (const std::string_view a : args) {
    text += ", ";
    text += a;
  }
  text += ')';
  return text;
}

void Emission::function(std::string_view ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                        std::span<const Param> params, FunctionRef<void()> body) {
  env_.declare(*this, ret, FunctionNameParts{method, type, std::move(suffix)}, params, body);
}

void Emission::functionWith(bool& flag, std::string_view ret, TMethodName method, const TypeRef& type,
                            std::vector<std::string> suffix, std::span<const Param> params, FunctionRef<void()> body) {
  // The guard clears the flag on every exit, including a throw. While `env_.declare` runs,
  // `declaringLibraryFunction` and `declaringAlignedFunction` read it as set.
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{flag};
  flag = true;
  function(ret, method, type, std::move(suffix), params, body);
}

void Emission::libraryFunction(std::string_view ret, TMethodName method, const TypeRef& type,
                               std::vector<std::string> suffix, std::span<const Param> params,
                               FunctionRef<void()> body) {
  functionWith(libraryFunction_, ret, method, type, std::move(suffix), params, body);
}

void Emission::alignedFunction(std::string_view ret, TMethodName method, const TypeRef& type,
                               std::vector<std::string> suffix, std::span<const Param> params,
                               FunctionRef<void()> body) {
  functionWith(alignedFunction_, ret, method, type, std::move(suffix), params, body);
}

std::vector<EmitFilePart> Emission::parts() const {
  std::vector<EmitFilePart> out;
  out.reserve(parts_.partCount());
  // Parts are listed by store index, which is the order their `filepart` calls began; each file
  // index is turned back into its name.
  for (std::uint32_t i = 0; i < parts_.partCount(); ++i) {
    const PartStore::Part& p = parts_.part(i);
    out.push_back(EmitFilePart{FilePartKey{std::string(parts_.files()[p.file].name), p.priority, std::string(p.subKey)},
                               parts_.partText(p), p.hasItems});
  }
  return out;
}

std::string renderEmitItems(const EmitFilePart& part) { return part.hasItems ? part.text + "\n" : std::string(); }

std::string showFilePartKey(const FilePartKey& k) {
  return "(" + showString(k.file) + "," + std::to_string(k.priority) + "," + showString(k.subKey) + ")";
}

// The text line by line, so that a text ending in a line feed renders
// exactly as it stands.
void emitFixedText(Emission& e, std::string_view text) {
  // One trailing line feed is dropped so that "a\nb\n" writes two lines, not two lines and an
  // empty third.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    e.line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace kelvarn
