#include "core/TulvaneEngine.hpp"

#include <algorithm>

namespace kelvarn {

std::string showFilePartKey(const FilePartKey& k) {
  return "(" + showString(k.file) + "," + std::to_string(k.priority) + "," + showString(k.subKey) + ")";
}

std::string renderEmitItems(const EmitFilePart& part) { return part.hasItems ? part.text + "\n" : std::string(); }

std::size_t Emission::KeyHash::operator()(const FilePartKey& k) const {
  auto mix = [](std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); };
  std::size_t h = std::hash<std::string>()(k.file);
  h = mix(h, std::hash<std::int64_t>()(k.priority));
  return mix(h, std::hash<std::string>()(k.subKey));
}

void Emission::l(std::string_view text) {
  if (current_ >= parts_.size()) return;  // outside every part, or a dropped part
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

  // A part whose key was seen before is dropped whole; its body still runs,
  // since the parts made inside it have keys of their own.
  if (seen_.insert(key).second) {
    current_ = parts_.size();
    parts_.push_back(EmitFilePart{std::move(key), {}, false});
  } else {
    current_ = kDiscard;
  }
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
  // The base name ends at the first '.'; the extension is the rest.
  struct Entry {
    std::string_view base, ext;
    EmitFilePart* part;
  };
  std::vector<Entry> entries;
  entries.reserve(parts.size());
  for (auto& p : parts) {
    std::string_view name = p.key.file;
    const auto dot = name.find('.');
    const auto cut = dot == std::string_view::npos ? name.size() : dot;
    entries.push_back(Entry{name.substr(0, cut), name.substr(cut), &p});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.base != b.base) return a.base < b.base;
    if (a.ext != b.ext) return a.ext > b.ext;
    if (a.part->key.priority != b.part->key.priority) return a.part->key.priority < b.part->key.priority;
    return a.part->key.subKey < b.part->key.subKey;
  });
  std::vector<EmitFilePart> sorted;
  sorted.reserve(parts.size());
  for (const auto& e : entries) sorted.push_back(std::move(*e.part));
  parts = std::move(sorted);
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
