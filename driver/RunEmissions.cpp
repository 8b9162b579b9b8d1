// Running an emission's pieces on several threads.
#include "driver/RunEmissions.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "core/PartStore.hpp"
#include "core/TextStore.hpp"
#include "driver/Parallel.hpp"

namespace kelvarn {

namespace {

// Runs `work(worker, i)` for every i in [from, count) on `workers` threads,
// the calling one included, each taking the next i. After a failure no
// further i is taken: every i before it has been taken already and runs to
// its end. Then the error of the lowest i is raised.
template <class Work>
void onWorkers(std::size_t from, std::size_t count, std::size_t workers, const Work& work) {
  std::vector<std::exception_ptr> errors(count);
  std::atomic<std::size_t> next{from};
  std::atomic<bool> failed{false};
  const auto run = [&](std::size_t worker) {
    for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        work(worker, i);
      } catch (...) {
        errors[i] = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(run, t);
  run(0);
  for (auto& t : pool) t.join();
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

std::size_t workersFor(std::size_t count, unsigned threads) {
  return std::max<std::size_t>(1, std::min<std::size_t>(threads, count));
}

// One text store per worker, shared by the emissions it runs.
std::vector<std::unique_ptr<TextStore>> textStores(std::size_t workers) {
  std::vector<std::unique_ptr<TextStore>> stores;
  for (std::size_t t = 0; t < workers; ++t) stores.push_back(std::make_unique<TextStore>());
  return stores;
}

// What piece 0 wrote: the shared files, and the keys of its parts there,
// which the same parts of later pieces (the library's runtime, written by
// every piece) lose to.
class SharedFiles {
 public:
  explicit SharedFiles(const PartStore& first) {
    for (const auto& file : first.files()) {
      names_.insert(file.name);
      for (const auto part : file.parts) keys_.insert(keyOf(file.name, first.part(part)));
    }
  }
  bool shared(std::string_view file) const { return names_.count(file) != 0; }
  bool written(std::string_view file, const PartStore::Part& part) const { return keys_.count(keyOf(file, part)) != 0; }

 private:
  static std::string keyOf(std::string_view file, const PartStore::Part& part) {
    std::string key(file);
    key.append(1, '\0').append(std::to_string(part.priority)).append(1, '\0').append(part.subKey);
    return key;
  }
  std::unordered_set<std::string_view> names_;
  std::unordered_set<std::string> keys_;
};

}  // namespace

EmittedFiles runEmissions(const EmitterEnv& env, std::size_t count, const EmissionPiece& piece, unsigned threads) {
  const std::size_t workers = workersFor(count, threads);
  auto stores = textStores(workers);
  std::vector<std::unique_ptr<PartStore>> emissions(count);
  // Every piece writes only into its own emission, so the result does not
  // depend on which worker ran it.
  onWorkers(0, count, workers, [&](std::size_t worker, std::size_t i) {
    emissions[i] = std::make_unique<PartStore>(*stores[worker], PartStore::freshChunks());
    Emission e(env, *emissions[i]);
    piece(e, i);
  });
  return EmittedFiles(std::move(emissions), std::move(stores));
}

std::vector<std::string> writeEmissions(const EmitterEnv& env, std::size_t count, const EmissionPiece& piece,
                                        unsigned threads, const FileSink& sink) {
  // Per piece, its parts of the shared files, kept to the end.
  std::vector<std::unique_ptr<PartStore>> kept(count);
  kept[0] = std::make_unique<PartStore>();
  {
    Emission e(env, *kept[0]);
    piece(e, 0);
  }
  orderParts(*kept[0]);
  const SharedFiles shared(*kept[0]);
  const std::size_t workers = workersFor(count, threads);
  auto stores = textStores(workers);
  std::mutex mutex;
  std::unordered_set<std::string> ownFiles;
  onWorkers(1, count, workers, [&](std::size_t worker, std::size_t i) {
    PartStore parts;
    {
      Emission e(env, parts);
      piece(e, i);
    }
    orderParts(parts);
    kept[i] = std::make_unique<PartStore>(*stores[worker], PartStore::freshChunks());
    std::vector<std::string_view> text;
    for (const auto& file : parts.files()) {
      if (shared.shared(file.name)) {
        for (const auto part : file.parts)
          if (!shared.written(file.name, parts.part(part))) kept[i]->copyPart(parts, part);
        continue;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!ownFiles.emplace(file.name).second)
          throw CompilerError("two pieces of the emission write into " + std::string(file.name));
      }
      text.clear();
      for (const auto part : file.parts) parts.appendPieces(part, text);
      sink(file.name, text);
    }
  });
  const EmittedFiles held(std::move(kept), std::move(stores));
  parallelFor(held.fileCount(), threads, [&held, &sink](std::size_t f) {
    std::vector<std::string_view> text;
    held.appendFilePieces(f, text);
    sink(held.fileName(f), text);
  });
  std::vector<std::string> names(ownFiles.begin(), ownFiles.end());
  const auto firstHeld = static_cast<std::ptrdiff_t>(names.size());
  std::sort(names.begin(), names.end(), fileOrderLess);
  for (std::size_t f = 0; f < held.fileCount(); ++f) names.emplace_back(held.fileName(f));
  std::inplace_merge(names.begin(), names.begin() + firstHeld, names.end(), fileOrderLess);
  return names;
}

}  // namespace kelvarn
