// Running emissions on several threads; blocks of memory shared by them.
#include "driver/RunEmissions.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "core/PartStore.hpp"
#include "core/TextStore.hpp"
#include "driver/Parallel.hpp"

namespace kelvarn {

namespace {

// Blocks that the stores of finished emissions have given back, for the
// next stores, whatever thread they run on: used memory is cheaper to write
// into than fresh memory. The blocks stay with the pool.
class BlockPool final : public BlockSource {
 public:
  explicit BlockPool(std::size_t size) : BlockSource(size) {}
  ~BlockPool() {
    for (void* block : all_) std::free(block);
  }

  void* take() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      void* b = free_.back();
      free_.pop_back();
      return b;
    }
    // Room first, so that noting the block cannot fail once it is taken.
    all_.reserve(all_.size() + 1);
    void* b = std::malloc(size());
    if (!b) throw std::bad_alloc();
    all_.push_back(b);
    return b;
  }
  // A block that cannot be noted as free stays unused.
  void give(std::span<void* const> blocks) noexcept override {
    try {
      const std::lock_guard<std::mutex> lock(mutex_);
      free_.insert(free_.end(), blocks.begin(), blocks.end());
    } catch (...) {
    }
  }

 private:
  std::mutex mutex_;
  std::vector<void*> free_;
  std::vector<void*> all_;
};

// Blocks of text, and chunks of parts.
BlockPool& textBlocks() {
  static BlockPool pool(TextStore::kBlockSize);
  return pool;
}

BlockPool& partChunks() {
  static BlockPool pool(PartStore::kChunkSize);
  return pool;
}

}  // namespace

EmittedFiles runEmissions(const EmitterEnv& env, std::size_t count,
                          const std::function<void(Emission&, std::size_t)>& action, unsigned threads) {
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(threads, count));
  // One text store per worker, shared by the emissions it runs.
  std::vector<std::unique_ptr<TextStore>> stores;
  for (std::size_t t = 0; t < workers; ++t) stores.push_back(std::make_unique<TextStore>(textBlocks()));
  std::vector<std::unique_ptr<PartStore>> emissions(count);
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
        emissions[i] = std::make_unique<PartStore>(*stores[worker], partChunks());
        Emission e(env, *emissions[i]);
        action(e, i);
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
  return EmittedFiles(std::move(emissions), std::move(stores));
}

namespace {

// Runs the actions of streamEmissions and merges each finished action into
// what is known of the output: action 0 first, then the others as they
// finish, so that a long action holds up none after it. A file that an
// action other than 0 writes into is its own unless action 0 wrote into it:
// a second action writing into it, whichever merges first, is a conflict,
// as it would be in index order. A file of action 0 is held: its parts are
// copied, action by action, into one emission that keeps them until the end
// and then orders the runs of the actions by index. The merging is serial,
// but the files it hands out are laid out and given to the sink by whichever
// worker is free, several at once: creating and writing files is the larger
// part of the work on many types. The emission of an action goes once its
// files are written.
class Streamer {
 public:
  Streamer(const EmitterEnv& env, std::size_t count, const std::function<void(Emission&, std::size_t)>& action,
           unsigned threads, const FileSink& sink)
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
        held_(std::make_unique<PartStore>(textBlocks(), partChunks())) {}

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
    // The names of the files handed out are put in order; the held ones,
    // few, are merged in after.
    std::sort(names_.begin(), names_.end(), fileOrderLess);
    const auto handedOut = static_cast<std::ptrdiff_t>(names_.size());
    for (const auto& file : held_->files()) names_.emplace_back(file.name);
    std::sort(names_.begin() + handedOut, names_.end(), fileOrderLess);
    std::inplace_merge(names_.begin(), names_.begin() + handedOut, names_.end(), fileOrderLess);
    return std::move(names_);
  }

 private:
  enum class FileState : char { kHeld, kOut };

  // A part's key in its file: of parts with one key, only the first is
  // written.
  struct PartKey {
    std::string_view file;
    std::int64_t priority;
    std::string_view subKey;
    bool operator==(const PartKey&) const = default;
  };
  struct PartKeyHash {
    std::size_t operator()(const PartKey& key) const {
      const std::hash<std::string_view> hash;
      return hash(key.file) ^ hash(key.subKey) * 31 ^
             static_cast<std::size_t>(static_cast<std::uint64_t>(key.priority) * 0x9E3779B97F4A7C15ull);
    }
  };
  // Parts of this size or more are looked up before they are held: every
  // action writes the library's shared runtime (tens of KiB) into the
  // shared files, and holding each action's copy until the files are
  // ordered held the whole runtime once per action.
  static constexpr std::size_t kLargePart = 4096;

  bool failing() const { return stop_ || sinkFailed_ < count_; }

  // A write waits to be done; after a failed one, only the actions before
  // it are still merged and written, so that the error reported is the one
  // of the lowest action whatever the threads' timing.
  bool canWrite() const { return !toWrite_.empty(); }

  void failSink(std::size_t k, std::exception_ptr error) {
    sinkErrors_[k] = std::move(error);
    sinkFailed_ = std::min(sinkFailed_, k);
    std::erase_if(toWrite_, [this](std::size_t w) { return w >= sinkFailed_; });
  }

  void work() {
    std::vector<std::string_view> buffer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Writing what is merged comes first: it frees memory for the actions
      // still to run. A failed hand-out stops the merging and the writing of
      // the actions after it; the remaining actions still run, since an
      // error of theirs is the one to report.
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
        auto parts = std::make_unique<PartStore>(textBlocks(), partChunks());
        {
          Emission e(env_, *parts);
          action_(e, i);
        }
        // Ordered here, on the worker: the merging copies the parts of the
        // files that several actions write into as ordered runs.
        orderParts(*parts);
        pieces_[i] = std::move(parts);
      } catch (...) {
        errors_[i] = std::current_exception();
      }
      lock.lock();
      done_[i] = 1;
      if (i != 0) finished_.push_back(i);
      if (errors_[i]) {
        // Every action before i has been taken and runs to its end.
        stop_ = true;
        cv_.notify_all();
        return;
      }
      if (merging_) continue;  // the merging thread takes it
      merging_ = true;
      for (std::size_t k; !stop_ && (k = nextToMerge()) != kNoAction;) {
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
        } else if (k < sinkFailed_) {
          toWrite_.push_back(k);
        }
        cv_.notify_all();
      }
      merging_ = false;
    }
  }

  static constexpr std::size_t kNoAction = SIZE_MAX;

  // The finished action to merge next (taking it), kNoAction while there is
  // none: action 0 before any other, and none after a failed hand-out.
  std::size_t nextToMerge() {
    if (!firstMerged_) {
      if (!done_[0] || sinkFailed_ == 0) return kNoAction;
      firstMerged_ = true;
      return 0;
    }
    if (sinkFailed_ < count_) std::erase_if(finished_, [this](std::size_t k) { return k >= sinkFailed_; });
    if (finished_.empty()) return kNoAction;
    const std::size_t k = finished_.front();
    finished_.pop_front();
    return k;
  }

  // Merges the emission of action k; false when it wrote into a file that
  // has been handed out. Notes which of its files it hands out.
  bool merge(std::size_t k) {
    const PartStore& e = *pieces_[k];
    for (std::size_t f = 0; f < e.files().size(); ++f) {
      const auto& file = e.files()[f];
      // Action 0's files are held, and so is every file that an earlier
      // action holds; another action's new file is its own to hand out.
      const auto [found, added] =
          states_.try_emplace(std::string(file.name), k == 0 ? FileState::kHeld : FileState::kOut);
      if (!added && found->second == FileState::kOut) return false;
      if (found->second == FileState::kHeld) {
        std::size_t copied = 0;
        for (const auto part : file.parts) {
          if (e.partSize(part) >= kLargePart) {
            const PartStore::Part& p = e.part(part);
            const auto large = largeParts_.find(PartKey{file.name, p.priority, p.subKey});
            // Of parts with one key the earliest action's is written: a
            // later action's copy would only be dropped.
            if (large != largeParts_.end() && large->second < k) continue;
            held_->copyPart(e, part);
            if (large != largeParts_.end()) {
              large->second = k;
            } else {
              // The key points into the held copy, which stays.
              const PartStore::Part& kept = held_->part(held_->partCount() - 1);
              largeParts_.emplace(PartKey{held_->files()[kept.file].name, kept.priority, kept.subKey}, k);
            }
          } else {
            held_->copyPart(e, part);
          }
          ++copied;
        }
        if (copied == 0) continue;
        const std::uint32_t id = held_->lastFile();
        if (heldRuns_.size() <= id) heldRuns_.resize(id + 1);
        heldRuns_[id].push_back({k, held_->files()[id].parts.size()});
        continue;
      }
      outFiles_[k].push_back(f);
      names_.emplace_back(file.name);
    }
    return true;
  }

  // Hands out the files that action k was the first to write
  // into, then lets its emission go.
  void write(std::size_t k, std::vector<std::string_view>& buffer) {
    const PartStore& e = *pieces_[k];
    for (const std::size_t f : outFiles_[k]) writeFile(e, e.files()[f].name, e.files()[f].parts, buffer);
    pieces_[k].reset();
    std::vector<std::size_t>().swap(outFiles_[k]);
  }

  // Hands out the ordered parts `refs` of emission `e` as the file `name`,
  // in pieces collected in `buffer`.
  void writeFile(const PartStore& e, std::string_view name, const std::vector<std::uint32_t>& refs,
                 std::vector<std::string_view>& buffer) {
    buffer.clear();
    for (const auto i : refs) e.appendPieces(i, buffer);
    sink_(name, buffer);
  }

  // Orders, lays out and hands out the files that several actions wrote
  // into, on up to `workers_` threads; of several failures, the one of the
  // file begun first is raised.
  void writeHeld() {
    PartStore& held = *held_;
    parallelFor(held.files().size(), static_cast<unsigned>(workers_), [&](std::size_t f) {
      std::vector<std::string_view> buffer;
      orderPartRuns(held, f, runsInActionOrder(held.files()[f].parts, heldRuns_[f]));
      const auto& file = held.files()[f];
      writeFile(held, file.name, file.parts, buffer);
    });
  }

  // One action's parts of a held file: the action, and where they end in
  // the file's list.
  struct HeldRun {
    std::size_t action;
    std::size_t end;
  };

  // Puts the runs of `parts` (as merged) in the order of their actions, and
  // returns where each ends.
  static std::vector<std::size_t> runsInActionOrder(std::vector<std::uint32_t>& parts, std::vector<HeldRun>& runs) {
    std::vector<std::size_t> ends;
    ends.reserve(runs.size());
    const auto byAction = [](const HeldRun& a, const HeldRun& b) { return a.action < b.action; };
    if (!std::is_sorted(runs.begin(), runs.end(), byAction)) {
      std::vector<std::pair<HeldRun, std::size_t>> spans;  // a run and where it begins
      spans.reserve(runs.size());
      for (std::size_t r = 0; r < runs.size(); ++r) spans.push_back({runs[r], r == 0 ? 0 : runs[r - 1].end});
      std::sort(spans.begin(), spans.end(), [&](const auto& a, const auto& b) { return byAction(a.first, b.first); });
      std::vector<std::uint32_t> ordered;
      ordered.reserve(parts.size());
      for (const auto& [run, begin] : spans) {
        ordered.insert(ordered.end(), parts.begin() + static_cast<std::ptrdiff_t>(begin),
                       parts.begin() + static_cast<std::ptrdiff_t>(run.end));
        ends.push_back(ordered.size());
      }
      parts.swap(ordered);
      return ends;
    }
    for (const HeldRun& run : runs) ends.push_back(run.end);
    return ends;
  }

  const EmitterEnv& env_;
  const std::size_t count_;
  const std::function<void(Emission&, std::size_t)>& action_;
  const FileSink& sink_;
  const std::size_t workers_;
  const std::size_t window_;  // actions taken whose emission is not yet let go

  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t next_ = 0;              // the next action to take
  bool firstMerged_ = false;          // action 0 is merged
  std::deque<std::size_t> finished_;  // finished actions other than 0, not yet merged
  std::size_t inFlight_ = 0;          // actions taken and not yet written
  std::deque<std::size_t> toWrite_;   // merged actions whose files wait to be written
  bool merging_ = false;              // a thread is merging
  bool stop_ = false;
  bool conflict_ = false;
  std::size_t sinkFailed_ = SIZE_MAX;  // the lowest action whose files failed to go out
  std::vector<std::unique_ptr<PartStore>> pieces_;
  std::vector<std::vector<std::size_t>> outFiles_;  // per action, the files it hands out
  std::vector<char> done_;
  std::vector<std::exception_ptr> errors_;
  std::vector<std::exception_ptr> sinkErrors_;

  // Used by the merging thread only.
  std::unique_ptr<PartStore> held_;
  std::vector<std::vector<HeldRun>> heldRuns_;  // per file of held_, each action's run of parts as merged
  std::unordered_map<std::string, FileState> states_;
  std::unordered_map<PartKey, std::size_t, PartKeyHash> largeParts_;  // held, by key: the action of the copy held
  std::vector<std::string> names_;
};

}  // namespace

std::optional<std::vector<std::string>> streamEmissions(const EmitterEnv& env, std::size_t count,
                                                        const std::function<void(Emission&, std::size_t)>& action,
                                                        unsigned threads, const FileSink& sink) {
  return Streamer(env, count, action, threads, sink).run();
}

}  // namespace kelvarn
