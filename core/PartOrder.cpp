// Ordering the parts of files and merging the parts of several emissions.
#include "core/PartOrder.hpp"

#include <algorithm>
#include <unordered_map>

namespace kelvarn {

bool fileOrderLess(std::string_view a, std::string_view b) {
  const auto cut = [](std::string_view name) {
    const auto dot = name.find('.');
    return dot == std::string_view::npos ? name.size() : dot;
  };
  const auto ca = cut(a), cb = cut(b);
  const std::string_view baseA = a.substr(0, ca), baseB = b.substr(0, cb);
  if (baseA != baseB) return baseA < baseB;
  return a.substr(ca) > b.substr(cb);
}

namespace {

// A part's key copied beside a reference to it, so that ordering a large
// file reads one array and the sub-keys' text rather than parts spread over
// the emissions.
template <class Ref>
struct PartKey {
  std::int64_t priority;
  std::string_view subKey;
  Ref ref;
};

struct KeyLess {
  template <class Ref>
  bool operator()(const PartKey<Ref>& x, const PartKey<Ref>& y) const {
    if (x.priority != y.priority) return x.priority < y.priority;
    return x.subKey < y.subKey;
  }
};

template <class Ref, class At>
std::vector<PartKey<Ref>> partKeys(const std::vector<Ref>& refs, const At& at) {
  std::vector<PartKey<Ref>> keys;
  keys.reserve(refs.size());
  for (const Ref r : refs) {
    const auto& p = at(r);
    keys.push_back(PartKey<Ref>{p.priority, p.subKey, r});
  }
  return keys;
}

// Puts into `refs` the first of every run of equal keys of the ordered `keys`.
template <class Ref>
void keepFirstOfEachKey(const std::vector<PartKey<Ref>>& keys, std::vector<Ref>& refs) {
  refs.clear();
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (i == 0 || keys[i].priority != keys[i - 1].priority || keys[i].subKey != keys[i - 1].subKey)
      refs.push_back(keys[i].ref);
}

// Orders the parts of one file by priority, then sub-key, and keeps the
// first written of every key: `refs` are in the order written, the sort is
// stable, and of a run of equal keys the first stays.
template <class Ref, class At>
void orderFileParts(std::vector<Ref>& refs, const At& at) {
  auto keys = partKeys(refs, at);
  std::stable_sort(keys.begin(), keys.end(), KeyLess{});
  keepFirstOfEachKey(keys, refs);
}

}  // namespace

void orderParts(PartStore& store) {
  for (auto& file : store.files())
    orderFileParts(file.parts, [&store](std::uint32_t i) -> const PartStore::Part& { return store.part(i); });
}

// The runs are merged pairwise, which reads the keys in order rather than
// sorting them afresh.
void orderPartRuns(PartStore& store, std::size_t file, std::vector<std::size_t> ends) {
  auto& refs = store.files()[file].parts;
  auto keys = partKeys(refs, [&store](std::uint32_t i) -> const PartStore::Part& { return store.part(i); });
  std::vector<PartKey<std::uint32_t>> merged(keys.size());
  while (ends.size() > 1) {
    std::vector<std::size_t> next;
    std::size_t begin = 0;
    for (std::size_t r = 0; r < ends.size(); r += 2) {
      const std::size_t mid = ends[r];
      const std::size_t end = r + 1 < ends.size() ? ends[r + 1] : mid;
      // std::merge takes from the first range on equal keys: the earlier run wins.
      std::merge(keys.begin() + begin, keys.begin() + mid, keys.begin() + mid, keys.begin() + end,
                 merged.begin() + begin, KeyLess{});
      next.push_back(end);
      begin = end;
    }
    keys.swap(merged);
    ends.swap(next);
  }
  keepFirstOfEachKey(keys, refs);
}

EmittedFiles::EmittedFiles(std::vector<std::unique_ptr<PartStore>> emissions,
                           std::vector<std::unique_ptr<TextStore>> text)
    : text_(std::move(text)), emissions_(std::move(emissions)) {
  // Collect every file's parts in the order they were written: emission by
  // emission, each in its own order.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  for (std::uint32_t k = 0; k < emissions_.size(); ++k) {
    for (const auto& file : emissions_[k]->files()) {
      auto [it, added] = ids.try_emplace(file.name, static_cast<std::uint32_t>(files_.size()));
      if (added) files_.push_back(OutFile{file.name, {}});
      auto& refs = files_[it->second].parts;
      refs.reserve(refs.size() + file.parts.size());
      for (const auto part : file.parts) refs.push_back(PartRef{k, part});
    }
  }
  for (auto& file : files_) orderFileParts(file.parts, [this](PartRef r) -> const PartStore::Part& { return at(r); });
  std::sort(files_.begin(), files_.end(),
            [](const OutFile& a, const OutFile& b) { return fileOrderLess(a.name, b.name); });
}

EmittedFiles::EmittedFiles(EmittedFiles&&) noexcept = default;
EmittedFiles& EmittedFiles::operator=(EmittedFiles&&) noexcept = default;
EmittedFiles::~EmittedFiles() = default;

FilePartKey EmittedFiles::key(std::size_t f, std::size_t i) const {
  const auto& p = at(files_[f].parts[i]);
  return FilePartKey{std::string(files_[f].name), p.priority, std::string(p.subKey)};
}

EmitFilePart EmittedFiles::part(std::size_t f, std::size_t i) const {
  const PartRef r = files_[f].parts[i];
  const auto& p = at(r);
  return EmitFilePart{key(f, i), emissions_[r.emission]->partText(p), p.hasItems};
}

void EmittedFiles::appendPart(std::size_t f, std::size_t i, std::string& out) const {
  const PartRef r = files_[f].parts[i];
  emissions_[r.emission]->appendPart(r.part, out);
}

void EmittedFiles::appendFile(std::size_t f, std::string& out) const {
  out.reserve(out.size() + fileSize(f));
  for (std::size_t i = 0; i < files_[f].parts.size(); ++i) appendPart(f, i, out);
}

void EmittedFiles::appendFilePieces(std::size_t f, std::vector<std::string_view>& out) const {
  for (const PartRef r : files_[f].parts) emissions_[r.emission]->appendPieces(r.part, out);
}

std::size_t EmittedFiles::fileSize(std::size_t f) const {
  std::size_t size = 0;
  for (const PartRef r : files_[f].parts) size += emissions_[r.emission]->partSize(r.part);
  return size;
}

std::vector<std::string> runEmission(const std::function<std::string(const EmitFilePart&)>& callback,
                                     const EmitterEnv& env, const std::function<void(Emission&)>& action) {
  std::vector<std::unique_ptr<PartStore>> emissions;
  emissions.push_back(std::make_unique<PartStore>());
  {
    Emission e(env, *emissions.back());
    action(e);
  }
  const EmittedFiles files(std::move(emissions));
  std::vector<std::string> results;
  for (std::size_t f = 0; f < files.fileCount(); ++f)
    for (std::size_t i = 0; i < files.partCount(f); ++i) results.push_back(callback(files.part(f, i)));
  return results;
}

}  // namespace kelvarn
