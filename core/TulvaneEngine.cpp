#include "core/TulvaneEngine.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <cstdlib>
#include <new>
#include <thread>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#if defined(__linux__)
#include <sched.h>
#endif

namespace kelvarn {

namespace {

constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

}  // namespace

// Where the text of emissions lies: blocks that never move, so views into
// them stay valid until the store goes. The blocks are the size of a large
// page where the system offers those, which saves most page faults of a big
// emission.
class TextStore {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;

  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore() {
    for (void* b : blocks_) std::free(b);
  }

  // Where the next text will go when it fits.
  const char* end() const { return free_; }
  bool fits(std::size_t size) const { return size <= left_; }

  // Copies `text` into the store.
  const char* put(std::string_view text) {
    if (text.empty()) return "";
    if (text.size() > left_) {
      if (text.size() > kBlockSize / 4) {
        // A long text gets a block of its own; the current block stays open.
        char* block = allocate(text.size(), false);
        std::memcpy(block, text.data(), text.size());
        return block;
      }
      // The first byte of a block stays unused: text that ends at the end of
      // one block then never seems to continue into the next one.
      free_ = allocate(kBlockSize, true) + 1;
      left_ = kBlockSize - 1;
    }
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return at;
  }

 private:
  char* allocate(std::size_t size, bool largePages) {
    void* block = nullptr;
#if defined(MADV_HUGEPAGE)
    if (largePages) {
      block = std::aligned_alloc(kBlockSize, size);
      if (block) ::madvise(block, size, MADV_HUGEPAGE);
    }
#else
    (void)largePages;
#endif
    if (!block) block = std::malloc(size);
    if (!block) throw std::bad_alloc();
    try {
      blocks_.push_back(block);
    } catch (...) {
      std::free(block);
      throw;
    }
    return static_cast<char*>(block);
  }

  std::vector<void*> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

std::string showFilePartKey(const FilePartKey& k) {
  return "(" + showString(k.file) + "," + std::to_string(k.priority) + "," + showString(k.subKey) + ")";
}

std::string renderEmitItems(const EmitFilePart& part) { return part.hasItems ? part.text + "\n" : std::string(); }

// ---- Emission ---------------------------------------------------------------

Emission::Emission(const EmitterEnv& env) : env_(env), ownStore_(std::make_unique<TextStore>()), store_(ownStore_.get()) {}
Emission::Emission(const EmitterEnv& env, TextStore& store) : env_(env), store_(&store) {}
Emission::~Emission() = default;

void Emission::append(std::string_view text) {
  if (text.empty()) return;
  Part& p = part(current_);
  Run& last = p.last == kNone ? p.first : segments_[p.last].run;
  if (last.data && last.data + last.size == store_->end() && store_->fits(text.size())) {
    // The part's last run ends where the store's free space begins.
    store_->put(text);
    last.size += text.size();
    return;
  }
  const Run run{store_->put(text), text.size()};
  if (!p.first.data) {
    p.first = run;
    return;
  }
  const auto index = static_cast<std::uint32_t>(segments_.size());
  segments_.push_back(Segment{run, kNone});
  if (p.last == kNone)
    p.more = index;
  else
    segments_[p.last].next = index;
  p.last = index;
}

void Emission::l(std::string_view text) {
  if (current_ == kNone) return;  // outside every part
  if (part(current_).hasItems) append("\n");
  for (std::size_t tabs = static_cast<std::size_t>(level_); tabs > 0;) {
    const std::size_t n = std::min(tabs, kTabs.size());
    append(kTabs.substr(0, n));
    tabs -= n;
  }
  append(text);
  part(current_).hasItems = true;
}

void Emission::c(std::string_view text) {
  if (current_ == kNone) return;
  append(text);
  part(current_).hasItems = true;
}

void Emission::beginPart(FilePartKey key) {
  // Parts are grouped by file as they are made: consecutive parts mostly go
  // to the same file, so the last one is tried before the table.
  std::uint32_t file = lastFile_;
  if (file == kNone || files_[file].name != key.file) {
    const auto found = fileIds_.find(key.file);
    if (found != fileIds_.end()) {
      file = found->second;
    } else {
      file = static_cast<std::uint32_t>(files_.size());
      const std::string_view name(store_->put(key.file), key.file.size());
      files_.push_back(File{name, {}});
      fileIds_.emplace(name, file);
    }
    lastFile_ = file;
  }
  if ((partCount_ >> kChunkBits) == chunks_.size())
    chunks_.push_back(std::make_unique<Part[]>(std::size_t{1} << kChunkBits));
  current_ = partCount_++;
  files_[file].parts.push_back(current_);
  Part& p = part(current_);
  p.subKey = std::string_view(store_->put(key.subKey), key.subKey.size());
  p.priority = key.priority;
  p.file = file;
  level_ = 0;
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

std::string Emission::partText(const Part& p) const {
  std::string text;
  forEachRun(p, [&text](Run r) { text.append(r.data, r.size); });
  return text;
}

std::vector<EmitFilePart> Emission::parts() const {
  std::vector<EmitFilePart> out;
  out.reserve(partCount_);
  for (std::uint32_t i = 0; i < partCount_; ++i) {
    const Part& p = part(i);
    out.push_back(EmitFilePart{FilePartKey{std::string(files_[p.file].name), p.priority, std::string(p.subKey)},
                               partText(p), p.hasItems});
  }
  return out;
}

// ---- Merging and ordering ---------------------------------------------------

EmittedFiles::EmittedFiles(std::vector<std::unique_ptr<Emission>> emissions) : emissions_(std::move(emissions)) {
  // Collect every file's parts in the order they were written: emission by
  // emission, each in its own order.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  for (std::uint32_t k = 0; k < emissions_.size(); ++k) {
    for (const auto& file : emissions_[k]->files_) {
      auto [it, added] = ids.try_emplace(file.name, static_cast<std::uint32_t>(files_.size()));
      if (added) files_.push_back(OutFile{file.name, {}});
      auto& refs = files_[it->second].parts;
      refs.reserve(refs.size() + file.parts.size());
      for (const auto part : file.parts) refs.push_back(PartRef{k, part});
    }
  }
  // Within a file: priority, then sub-key; of equal keys the one written
  // first sorts first (the sort is stable) and is the only one kept.
  for (auto& file : files_) {
    auto& refs = file.parts;
    const auto less = [this](PartRef a, PartRef b) {
      const auto& x = at(a);
      const auto& y = at(b);
      if (x.priority != y.priority) return x.priority < y.priority;
      return x.subKey < y.subKey;
    };
    std::stable_sort(refs.begin(), refs.end(), less);
    refs.erase(std::unique(refs.begin(), refs.end(),
                           [this](PartRef a, PartRef b) {
                             const auto& x = at(a);
                             const auto& y = at(b);
                             return x.priority == y.priority && x.subKey == y.subKey;
                           }),
               refs.end());
  }
  // Files: base name (up to the first '.') ascending, then the extension
  // (the rest) descending, so "Foo.h" precedes "Foo.c" precedes "Foo".
  std::sort(files_.begin(), files_.end(), [](const OutFile& a, const OutFile& b) {
    const auto split = [](std::string_view name) {
      const auto dot = name.find('.');
      return dot == std::string_view::npos ? name.size() : dot;
    };
    const auto ca = split(a.name), cb = split(b.name);
    const std::string_view baseA = a.name.substr(0, ca), baseB = b.name.substr(0, cb);
    if (baseA != baseB) return baseA < baseB;
    return a.name.substr(ca) > b.name.substr(cb);
  });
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
  const Emission& e = *emissions_[r.emission];
  const auto& p = e.part(r.part);
  e.forEachRun(p, [&out](Emission::Run run) { out.append(run.data, run.size); });
  if (p.hasItems) out += '\n';
}

void EmittedFiles::appendFile(std::size_t f, std::string& out) const {
  out.reserve(out.size() + fileSize(f));
  for (std::size_t i = 0; i < files_[f].parts.size(); ++i) appendPart(f, i, out);
}

std::size_t EmittedFiles::fileSize(std::size_t f) const {
  std::size_t size = 0;
  for (const PartRef r : files_[f].parts) {
    const Emission& e = *emissions_[r.emission];
    const auto& p = e.part(r.part);
    e.forEachRun(p, [&size](Emission::Run run) { size += run.size; });
    if (p.hasItems) ++size;
  }
  return size;
}

// ---- Running ----------------------------------------------------------------

unsigned usableProcessors() {
#if defined(__linux__) && defined(CPU_COUNT)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

EmittedFiles runEmissions(const EmitterEnv& env, std::size_t count,
                          const std::function<void(Emission&, std::size_t)>& action, unsigned threads) {
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(threads, count));
  // One text store per worker, shared by the emissions it runs.
  std::vector<std::unique_ptr<TextStore>> stores;
  for (std::size_t t = 0; t < workers; ++t) stores.push_back(std::make_unique<TextStore>());
  std::vector<std::unique_ptr<Emission>> emissions(count);
  std::vector<std::exception_ptr> errors(count);
  // Each worker takes the next action; every action writes only into its own
  // emission, so the result does not depend on which worker ran it. An
  // action that fails stops the taking of further ones: every action before
  // it has been taken already and runs to its end.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&](std::size_t worker) {
    for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        emissions[i] = std::make_unique<Emission>(env, *stores[worker]);
        action(*emissions[i], i);
      } catch (...) {
        errors[i] = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work, t);
  work(0);
  for (auto& t : pool) t.join();
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
  EmittedFiles files(std::move(emissions));
  files.stores_ = std::move(stores);
  return files;
}

std::vector<std::string> runTulvane(const std::function<std::string(const EmitFilePart&)>& callback,
                                    const EmitterEnv& env, const std::function<void(Emission&)>& action) {
  const EmittedFiles files =
      runEmissions(env, 1, [&action](Emission& e, std::size_t) { action(e); }, 1);
  std::vector<std::string> results;
  for (std::size_t f = 0; f < files.fileCount(); ++f)
    for (std::size_t i = 0; i < files.partCount(f); ++i) results.push_back(callback(files.part(f, i)));
  return results;
}

}  // namespace kelvarn
