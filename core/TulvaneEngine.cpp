#include "core/TulvaneEngine.hpp"

#include <algorithm>

namespace kelvarn {

std::string showFilePartKey(const FilePartKey& k) {
  return "(" + showString(k.file) + "," + std::to_string(k.priority) + "," + showString(k.subKey) + ")";
}

std::string renderEmitItems(const EmitFilePart& part) { return part.hasItems ? part.text + "\n" : std::string(); }

void Emission::l(std::string_view text) {
  if (current_ >= parts_.size()) return;  // outside every part
  EmitFilePart& p = parts_[current_];
  if (p.hasItems) p.text += '\n';
  p.text.append(static_cast<std::size_t>(level_), '\t');
  p.text += text;
  p.hasItems = true;
}

void Emission::c(std::string_view text) {
  if (current_ >= parts_.size()) return;
  EmitFilePart& p = parts_[current_];
  p.text += text;
  p.hasItems = true;
}

void Emission::filepart(FilePartKey key, const std::function<void()>& body) {
  const std::size_t outerPart = current_;
  const int outerLevel = level_;
  struct Restore {
    Emission& e;
    std::size_t part;
    int level;
    ~Restore() {
      e.current_ = part;
      e.level_ = level;
    }
  } restore{*this, outerPart, outerLevel};

  // The part's place is taken before its body runs, so that it comes before
  // the parts made inside the body.
  current_ = parts_.size();
  parts_.push_back(EmitFilePart{std::move(key), {}, false});
  level_ = 0;
  body();
}

void Emission::emitFunName(const FunctionNameParts& name) { env_.emitNameFormatter(*this, name); }

void Emission::emitFunCall(TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                           const std::vector<Action>& args) {
  env_.emitCallFormatter(*this, FunctionNameParts{method, type, std::move(suffix)}, args);
}

void Emission::emitFunDecl(const Action& ret, TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                           const std::vector<Param>& params, const Action& body) {
  env_.emitDeclFormatter(*this, ret, FunctionNameParts{method, type, std::move(suffix)}, params, body);
}

void sortFileParts(std::vector<EmitFilePart>& parts) {
  // The base name ends at the first '.'; the extension is the rest. Equal
  // keys sort by the order they were written in, so the first of each run
  // of equal keys is the part that was written first, and the only one kept.
  struct Entry {
    std::string_view base, ext;
    std::size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view name = parts[i].key.file;
    const auto dot = name.find('.');
    const auto cut = dot == std::string_view::npos ? name.size() : dot;
    entries.push_back(Entry{name.substr(0, cut), name.substr(cut), i});
  }
  const auto sameKey = [&parts](const Entry& a, const Entry& b) {
    const FilePartKey& x = parts[a.index].key;
    const FilePartKey& y = parts[b.index].key;
    return x.priority == y.priority && a.base == b.base && a.ext == b.ext && x.subKey == y.subKey;
  };
  std::sort(entries.begin(), entries.end(), [&parts](const Entry& a, const Entry& b) {
    if (a.base != b.base) return a.base < b.base;
    if (a.ext != b.ext) return a.ext > b.ext;
    const FilePartKey& x = parts[a.index].key;
    const FilePartKey& y = parts[b.index].key;
    if (x.priority != y.priority) return x.priority < y.priority;
    if (const int c = x.subKey.compare(y.subKey); c != 0) return c < 0;
    return a.index < b.index;
  });
  // Decide what to keep before moving anything: the views point into the keys.
  std::vector<std::size_t> keep;
  keep.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i == 0 || !sameKey(entries[i - 1], entries[i])) keep.push_back(entries[i].index);
  std::vector<EmitFilePart> kept;
  kept.reserve(keep.size());
  for (const auto index : keep) kept.push_back(std::move(parts[index]));
  parts = std::move(kept);
}

std::vector<std::string> runTulvane(const std::function<std::string(const EmitFilePart&)>& callback,
                                    const EmitterEnv& env, const std::function<void(Emission&)>& action) {
  Emission e(env);
  action(e);
  auto& parts = e.parts();
  sortFileParts(parts);
  std::vector<std::string> results;
  results.reserve(parts.size());
  for (const auto& p : parts) results.push_back(callback(p));
  return results;
}

}  // namespace kelvarn
