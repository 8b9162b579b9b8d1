// The emission engine: parts in pooled text blocks, grouped by file, ordered and merged across threads.
#include "core/Emission.hpp"

#include <stdexcept>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

namespace kelvarn {

namespace {

constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

}  // namespace

// Blocks of text stores that have been given back, for the next stores: used
// memory is cheaper to write into than fresh memory, which the system must
// first map and clear (and blocks of this size are mapped afresh by malloc
// every time).
class BlockPool {
 public:
  // Blocks of text, and chunks of parts.
  static BlockPool& text();
  static BlockPool& parts();

  explicit BlockPool(std::size_t size) : size_(size) {}
  ~BlockPool() {
    for (void* b : free_) std::free(b);
  }
  std::size_t size() const { return size_; }
  void* take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        void* b = free_.back();
        free_.pop_back();
        return b;
      }
    }
    void* block = std::malloc(size_);
    if (!block) throw std::bad_alloc();
    return block;
  }
  template <class T>
  void give(const std::vector<T*>& blocks) noexcept {
    try {
      const std::lock_guard<std::mutex> lock(mutex_);
      free_.insert(free_.end(), blocks.begin(), blocks.end());
    } catch (...) {
      for (void* b : blocks) std::free(b);
    }
  }

 private:
  const std::size_t size_;
  std::mutex mutex_;
  std::vector<void*> free_;
};

// Where the text of emissions lies: blocks that never move, so views into
// them stay valid until the store goes.
class TextStore {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore() {
    BlockPool::text().give(pooled_);
    for (void* b : own_) std::free(b);
  }

  // Where the next text will go when it fits.
  const char* end() const { return free_; }
  bool fits(std::size_t size) const { return size <= left_; }
  // Takes `size` bytes at end(); they must fit.
  char* claim(std::size_t size) {
    char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
  }

  // Copies `text` into the store.
  const char* put(std::string_view text) {
    if (text.empty()) return "";
    if (text.size() > left_) {
      if (text.size() > kBlockSize / 4) {
        // A long text gets a block of its own; the current block stays open.
        char* block = static_cast<char*>(keep(own_, std::malloc(text.size())));
        std::memcpy(block, text.data(), text.size());
        return block;
      }
      // The first byte of a block stays unused: text that ends at the end of
      // one block then never seems to continue into the next one.
      free_ = static_cast<char*>(keep(pooled_, BlockPool::text().take())) + 1;
      left_ = kBlockSize - 1;
    }
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return at;
  }

 private:
  void* keep(std::vector<void*>& list, void* block) {
    if (!block) throw std::bad_alloc();
    try {
      list.push_back(block);
    } catch (...) {
      if (&list == &pooled_)
        BlockPool::text().give(std::vector<void*>{block});
      else
        std::free(block);
      throw;
    }
    return block;
  }

  std::vector<void*> pooled_;  // blocks of kBlockSize from the pool
  std::vector<void*> own_;     // blocks of long texts
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

std::string showFilePartKey(const FilePartKey& k) {
  return "(" + showString(k.file) + "," + std::to_string(k.priority) + "," + showString(k.subKey) + ")";
}

std::string renderEmitItems(const EmitFilePart& part) { return part.hasItems ? part.text + "\n" : std::string(); }

// ---- Emission ---------------------------------------------------------------

BlockPool& BlockPool::text() {
  static BlockPool pool(TextStore::kBlockSize);
  return pool;
}

BlockPool& BlockPool::parts() {
  static_assert(std::is_trivially_destructible_v<Emission::Part>);
  static BlockPool pool(sizeof(Emission::Part) << Emission::kChunkBits);
  return pool;
}

Emission::Emission(const EmitterEnv& env)
    : env_(env), ownStore_(std::make_unique<TextStore>()), store_(ownStore_.get()) {}
Emission::Emission(const EmitterEnv& env, TextStore& store) : env_(env), store_(&store) {}
Emission::~Emission() { BlockPool::parts().give(chunks_); }

void Emission::put(std::string_view text) {
  if (text.empty()) return;
  if (lastRun_ && lastRun_->data + lastRun_->size == store_->end() && store_->fits(text.size())) {
    // The part's last run ends where the store's free space begins.
    std::memcpy(store_->claim(text.size()), text.data(), text.size());
    lastRun_->size += text.size();
    return;
  }
  appendRun(text);
}

void Emission::appendRun(std::string_view text) {
  const Run run{store_->put(text), text.size()};
  Part& p = part(current_);
  if (!p.first.data) {
    p.first = run;
    lastRun_ = &p.first;
    return;
  }
  const auto index = static_cast<std::uint32_t>(segments_.size());
  segments_.push_back(Segment{run, kNone});
  if (p.last == kNone)
    p.more = index;
  else
    segments_[p.last].next = index;
  p.last = index;
  lastRun_ = &segments_.back().run;
}

void Emission::resume(std::uint32_t i, int level) {
  current_ = i;
  level_ = level;
  if (i == kNone) {
    lastRun_ = nullptr;
  } else {
    Part& p = part(i);
    lastRun_ = p.last == kNone ? &p.first : &segments_[p.last].run;
  }
}

void Emission::writeLine(std::string_view text) {
  if (current_ == kNone) return;  // outside every part
  Part& p = part(current_);
  const auto tabs = static_cast<std::size_t>(level_);
  const std::size_t size = (p.hasItems ? 1 : 0) + tabs + text.size();
  if (lastRun_ && lastRun_->data + lastRun_->size == store_->end() && store_->fits(size)) {
    char* at = store_->claim(size);
    if (p.hasItems) *at++ = '\n';
    std::memset(at, '\t', tabs);
    if (!text.empty()) std::memcpy(at + tabs, text.data(), text.size());
    lastRun_->size += size;
  } else {
    if (p.hasItems) put("\n");
    for (std::size_t left = tabs; left > 0;) {
      const std::size_t n = std::min(left, kTabs.size());
      put(kTabs.substr(0, n));
      left -= n;
    }
    put(text);
  }
  p.hasItems = true;
}

void Emission::writeText(std::string_view text) {
  if (current_ == kNone) return;
  put(text);
  part(current_).hasItems = true;
}

void Emission::beginPart(std::string_view fileName, std::int64_t priority, std::string_view subKey) {
  // Parts are grouped by file as they are made: consecutive parts mostly go
  // to the same file, so the last one is tried before the table.
  std::uint32_t file = lastFile_;
  if (file == kNone || files_[file].name != fileName) {
    const auto found = fileIds_.find(fileName);
    if (found != fileIds_.end()) {
      file = found->second;
    } else {
      file = static_cast<std::uint32_t>(files_.size());
      const std::string_view name(store_->put(fileName), fileName.size());
      files_.push_back(File{name, {}});
      fileIds_.emplace(name, file);
    }
    lastFile_ = file;
  }
  if ((partCount_ >> kChunkBits) == chunks_.size()) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(static_cast<Part*>(BlockPool::parts().take()));
  }
  current_ = partCount_++;
  files_[file].parts.push_back(current_);
  Part& p = *new (&part(current_)) Part{};
  p.subKey = std::string_view(store_->put(subKey), subKey.size());
  p.priority = priority;
  p.file = file;
  lastRun_ = &p.first;
  level_ = 0;
}

void Emission::copyPart(const Emission& from, std::uint32_t i) {
  const Part& p = from.part(i);
  beginPart(from.files_[p.file].name, p.priority, p.subKey);
  from.forEachRun(p, [this](Run r) { put(std::string_view(r.data, r.size)); });
  part(current_).hasItems = p.hasItems;
  resume(kNone, 0);
}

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
  writeLine(holes.size() == 0 ? text : fill(text, holes));
}

void Emission::append(std::string_view text, std::initializer_list<Hole> holes) {
  writeText(holes.size() == 0 ? text : fill(text, holes));
}

void Emission::block(std::string_view text, std::initializer_list<Hole> holes) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  if (const std::size_t lastBreak = text.rfind('\n');
      lastBreak != std::string_view::npos && text.find_first_not_of(" \t", lastBreak + 1) == std::string_view::npos)
    text = text.substr(0, lastBreak);
  // Runs `f(line without indentation, indentation in columns, blank)` for
  // every line of `text` (a TAB counts two columns).
  auto forEachLine = [text](auto&& f) {
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view raw = text.substr(start, end - start);
      std::size_t columns = 0, i = 0;
      for (; i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'); ++i) columns += raw[i] == '\t' ? 2 : 1;
      f(raw.substr(i), columns, i == raw.size());
      start = end + 1;
    }
  };
  std::size_t common = std::string_view::npos;
  forEachLine([&](std::string_view, std::size_t columns, bool blank) {
    if (!blank) common = std::min(common, columns);
  });
  if (common == std::string_view::npos) common = 0;
  const int base = level_;
  forEachLine([&](std::string_view ln, std::size_t columns, bool blank) {
    level_ = base + (blank ? 0 : static_cast<int>((columns - common) / 2));
    line(ln, holes);
  });
  level_ = base;
}

std::string Emission::name(TMethodName method, const TypeRef& type, std::vector<std::string> suffix) const {
  return env_.name(FunctionNameParts{method, type, std::move(suffix)});
}

std::string Emission::call(TMethodName method, const TypeRef& type, std::vector<std::string> suffix,
                           std::initializer_list<std::string_view> args) const {
  std::string text = name(method, type, std::move(suffix));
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

// The same for parts that are consecutive runs, each already ordered and
// without repeated keys, ending at `ends`: where keys repeat, the part of the
// earlier run is kept. The runs are merged pairwise, which reads the keys in
// order rather than sorting them afresh.
template <class Ref, class At>
void orderFilePartRuns(std::vector<Ref>& refs, std::vector<std::size_t> ends, const At& at) {
  auto keys = partKeys(refs, at);
  std::vector<PartKey<Ref>> merged(keys.size());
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

}  // namespace

void Emission::orderFiles() {
  for (auto& file : files_) orderFileParts(file.parts, [this](std::uint32_t i) -> const Part& { return part(i); });
}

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
  for (auto& file : files_) orderFileParts(file.parts, [this](PartRef r) -> const Emission::Part& { return at(r); });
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

// Runs the actions of streamEmissions and merges each finished action, in
// index order, into what is known of the output: a file that the action is
// the first to write into (action 0 excepted) is handed out; the parts of the
// other files are copied into one emission that holds them until the end.
// The merging is serial, but the files it hands out are laid out and given
// to the sink by whichever worker is free, several at once: creating and
// writing files is the larger part of the work on many types. The emission
// of an action goes once its files are written.
class Streamer {
 public:
  Streamer(const EmitterEnv& env, std::size_t count, const std::function<void(Emission&, std::size_t)>& action,
           unsigned threads, const std::function<void(std::string_view, std::string_view)>& sink)
      : env_(env),
        count_(count),
        action_(action),
        sink_(sink),
        workers_(std::max<std::size_t>(1, std::min<std::size_t>(threads, count))),
        window_(2 * workers_),
        pieces_(count),
        outFiles_(count),
        done_(count, 0),
        errors_(count),
        sinkErrors_(count),
        held_(std::make_unique<Emission>(env)) {}

  std::optional<std::vector<std::string>> run() {
    std::vector<std::thread> pool;
    pool.reserve(workers_ - 1);
    for (std::size_t t = 1; t < workers_; ++t) pool.emplace_back([this] { work(); });
    work();
    for (auto& t : pool) t.join();
    for (const auto& error : errors_)
      if (error) std::rethrow_exception(error);
    if (sinkFailed_ < count_) std::rethrow_exception(sinkErrors_[sinkFailed_]);
    if (conflict_) return std::nullopt;
    writeHeld();
    std::sort(names_.begin(), names_.end(), fileOrderLess);
    return std::move(names_);
  }

 private:
  enum class FileState : char { kHeld, kOut };

  bool failing() const { return stop_ || sinkFailed_ < count_; }

  // A write waits to be done; after a failed one, only the writes of
  // earlier actions are still done, so that the error reported is the one
  // of the lowest action whatever the threads' timing.
  bool canWrite() const { return !toWrite_.empty() && toWrite_.front() < sinkFailed_; }

  void failSink(std::size_t k, std::exception_ptr error) {
    sinkErrors_[k] = std::move(error);
    sinkFailed_ = std::min(sinkFailed_, k);
  }

  void work() {
    std::string buffer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Writing what is merged comes first: it frees memory for the actions
      // still to run. A failed hand-out stops the merging and the writing;
      // the remaining actions still run, since an error of theirs is the
      // one to report.
      cv_.wait(lock, [this] { return failing() || canWrite() || next_ >= count_ || inFlight_ < window_; });
      if (stop_) return;
      if (canWrite()) {
        const std::size_t k = toWrite_.front();
        toWrite_.pop_front();
        lock.unlock();
        std::exception_ptr error;
        try {
          write(k, buffer);
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        if (error) failSink(k, error);
        --inFlight_;
        cv_.notify_all();
        continue;
      }
      if (next_ >= count_) return;
      if (inFlight_ >= window_ && !failing()) continue;
      const std::size_t i = next_++;
      ++inFlight_;
      lock.unlock();
      try {
        auto e = std::make_unique<Emission>(env_);
        action_(*e, i);
        // Ordered here, on the worker: the merging copies the parts of the
        // files that several actions write into as ordered runs.
        e->orderFiles();
        pieces_[i] = std::move(e);
      } catch (...) {
        errors_[i] = std::current_exception();
      }
      lock.lock();
      done_[i] = 1;
      if (errors_[i]) {
        // Every action before i has been taken and runs to its end.
        stop_ = true;
        cv_.notify_all();
        return;
      }
      if (merging_) continue;  // the merging thread takes it
      merging_ = true;
      while (!failing() && merged_ < count_ && done_[merged_]) {
        const std::size_t k = merged_;
        lock.unlock();
        bool merged = false;
        std::exception_ptr error;
        try {
          merged = merge(k);
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        if (error) {
          failSink(k, error);
        } else if (!merged) {
          conflict_ = true;
          stop_ = true;
        } else {
          ++merged_;
          toWrite_.push_back(k);
        }
        cv_.notify_all();
      }
      merging_ = false;
    }
  }

  // Merges the emission of action k; false when it wrote into a file that
  // has been handed out. Notes which of its files it hands out.
  bool merge(std::size_t k) {
    const Emission& e = *pieces_[k];
    for (std::size_t f = 0; f < e.files_.size(); ++f) {
      const auto& file = e.files_[f];
      const auto found = states_.find(std::string(file.name));
      if (found != states_.end() && found->second == FileState::kOut) return false;
      if (found != states_.end() || k == 0) {
        if (found == states_.end()) states_.emplace(std::string(file.name), FileState::kHeld);
        for (const auto part : file.parts) held_->copyPart(e, part);
        const std::uint32_t id = held_->lastFile_;
        if (heldRuns_.size() <= id) heldRuns_.resize(id + 1);
        heldRuns_[id].push_back(held_->files_[id].parts.size());
        continue;
      }
      states_.emplace(std::string(file.name), FileState::kOut);
      outFiles_[k].push_back(f);
      names_.emplace_back(file.name);
    }
    return true;
  }

  // Lays out and hands out the files that action k was the first to write
  // into, then lets its emission go.
  void write(std::size_t k, std::string& buffer) {
    const Emission& e = *pieces_[k];
    for (const std::size_t f : outFiles_[k]) writeFile(e, e.files_[f].name, e.files_[f].parts, buffer);
    pieces_[k].reset();
    std::vector<std::size_t>().swap(outFiles_[k]);
  }

  // Lays out the ordered parts `refs` of emission `e` and hands them out as
  // the file `name`.
  void writeFile(const Emission& e, std::string_view name, const std::vector<std::uint32_t>& refs,
                 std::string& buffer) {
    buffer.clear();
    for (const auto i : refs) {
      const auto& p = e.part(i);
      e.forEachRun(p, [&buffer](Emission::Run r) { buffer.append(r.data, r.size); });
      if (p.hasItems) buffer += '\n';
    }
    sink_(name, buffer);
  }

  // Orders, lays out and hands out the files that several actions wrote
  // into, on up to `workers_` threads; of several failures, the one of the
  // file begun first is raised.
  void writeHeld() {
    Emission& held = *held_;
    parallelFor(held.files_.size(), static_cast<unsigned>(workers_), [&](std::size_t f) {
      std::string buffer;
      auto& file = held.files_[f];
      orderFilePartRuns(file.parts, std::move(heldRuns_[f]),
                        [&held](std::uint32_t i) -> const Emission::Part& { return held.part(i); });
      writeFile(held, file.name, file.parts, buffer);
    });
    for (const auto& file : held.files_) names_.emplace_back(file.name);
  }

  const EmitterEnv& env_;
  const std::size_t count_;
  const std::function<void(Emission&, std::size_t)>& action_;
  const std::function<void(std::string_view, std::string_view)>& sink_;
  const std::size_t workers_;
  const std::size_t window_;  // actions taken whose emission is not yet let go

  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t next_ = 0;             // the next action to take
  std::size_t merged_ = 0;           // the actions merged so far
  std::size_t inFlight_ = 0;         // actions taken and not yet written
  std::deque<std::size_t> toWrite_;  // merged actions whose files wait to be written
  bool merging_ = false;             // a thread is merging
  bool stop_ = false;
  bool conflict_ = false;
  std::size_t sinkFailed_ = SIZE_MAX;  // the lowest action whose files failed to go out
  std::vector<std::unique_ptr<Emission>> pieces_;
  std::vector<std::vector<std::size_t>> outFiles_;  // per action, the files it hands out
  std::vector<char> done_;
  std::vector<std::exception_ptr> errors_;
  std::vector<std::exception_ptr> sinkErrors_;

  // Used by the merging thread only.
  std::unique_ptr<Emission> held_;
  std::vector<std::vector<std::size_t>> heldRuns_;  // per file of held_, where each action's run of parts ends
  std::unordered_map<std::string, FileState> states_;
  std::vector<std::string> names_;
};

std::optional<std::vector<std::string>> streamEmissions(
    const EmitterEnv& env, std::size_t count, const std::function<void(Emission&, std::size_t)>& action,
    unsigned threads, const std::function<void(std::string_view name, std::string_view text)>& sink) {
  return Streamer(env, count, action, threads, sink).run();
}

std::vector<std::string> runEmission(const std::function<std::string(const EmitFilePart&)>& callback,
                                     const EmitterEnv& env, const std::function<void(Emission&)>& action) {
  const EmittedFiles files = runEmissions(
      env, 1, [&action](Emission& e, std::size_t) { action(e); }, 1);
  std::vector<std::string> results;
  for (std::size_t f = 0; f < files.fileCount(); ++f)
    for (std::size_t i = 0; i < files.partCount(f); ++i) results.push_back(callback(files.part(f, i)));
  return results;
}

// The text line by line, so that a text ending in a line feed renders
// exactly as it stands.
void emitFixedText(Emission& e, std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    e.line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace kelvarn
