// Creating a run's files beside the steps before the emission.
#include "driver/EarlyFiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace kelvarn {

EarlyFiles::EarlyFiles(std::string dir, std::function<std::vector<std::string>()> names) : dir_(std::move(dir)) {
  creator_ = std::thread([this, names = std::move(names)] { run(names); });
}

EarlyFiles::EarlyFiles(std::string dir, std::vector<std::string> names)
    : EarlyFiles(std::move(dir), std::function<std::vector<std::string>()>(
                                     [names = std::move(names)]() mutable { return std::move(names); })) {}

EarlyFiles::~EarlyFiles() { withdraw(); }

void EarlyFiles::index(std::vector<std::string> names) {
  std::size_t total = 0;
  for (const auto& name : names) total += name.size();
  // Offsets and slots are 32 bits, and the slots (at most four per name)
  // are counted in a size_t of 32 bits on some hosts. Past that, which no
  // run comes near, nothing is created here and the writers create their
  // files.
  constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
  if (total > kMost || names.size() > kMost / 4) return;
  text_.reserve(total);
  ends_.reserve(names.size());
  for (const auto& name : names) {
    text_ += name;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  std::size_t size = 16;
  while (size < 2 * count()) size <<= 1;
  slots_.assign(size, 0);
  states_ = std::make_unique<std::atomic<unsigned char>[]>(count());
  const std::hash<std::string_view> hash;
  for (std::size_t i = 0; i < count(); ++i) {
    std::size_t s = hash(name(i)) & (size - 1);
    while (slots_[s] != 0 && name(slots_[s] - 1) != name(i)) s = (s + 1) & (size - 1);
    // A name foreseen twice is created once, for its first place.
    const bool first = slots_[s] == 0;
    if (first) slots_[s] = static_cast<std::uint32_t>(i + 1);
    states_[i].store(first ? kFree : kWriters, std::memory_order_relaxed);
  }
}

std::size_t EarlyFiles::find(std::string_view wanted) const {
  if (slots_.empty()) return count();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = std::hash<std::string_view>()(wanted) & mask; slots_[s] != 0; s = (s + 1) & mask)
    if (name(slots_[s] - 1) == wanted) return slots_[s] - 1;
  return count();
}

void EarlyFiles::run(const std::function<std::vector<std::string>()>& names) {
  try {
    index(names());
  } catch (...) {
    // Without the names nothing is created here, and each writer creates
    // its own file.
    text_.clear();
    ends_.clear();
    slots_.clear();
  }
  ready_.store(true, std::memory_order_release);
  ready_.notify_all();
  std::string path = dir_ + "/";
  const std::size_t base = path.size();
  for (std::size_t i = 0; i < count() && !stop_.load(std::memory_order_relaxed); ++i) {
    unsigned char free = kFree;
    if (!states_[i].compare_exchange_strong(free, kCreating, std::memory_order_acq_rel)) continue;
    path.resize(base);
    path += name(i);
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    // A name that cannot be created here (another process made it first, or
    // the system refuses) is left to its writer, which creates it as if it
    // had never been foreseen and reports what goes wrong.
    if (fd >= 0) {
      ::close(fd);
      created_.fetch_add(1, std::memory_order_relaxed);
    }
    states_[i].store(fd >= 0 ? kCreated : kWriters, std::memory_order_release);
    states_[i].notify_all();
  }
}

bool EarlyFiles::take(std::string_view wanted) {
  ready_.wait(false, std::memory_order_acquire);
  const std::size_t i = find(wanted);
  if (i == count()) return false;
  std::atomic<unsigned char>& state = states_[i];
  for (;;) {
    unsigned char s = state.load(std::memory_order_acquire);
    switch (s) {
      case kFree:
        if (state.compare_exchange_weak(s, kWriters, std::memory_order_acq_rel)) return false;
        break;
      case kCreating:
        state.wait(kCreating, std::memory_order_acquire);
        break;
      case kCreated:
        if (state.compare_exchange_weak(s, kTaken, std::memory_order_acq_rel)) return true;
        break;
      default:
        return false;
    }
  }
}

void EarlyFiles::withdraw() {
  if (withdrawn_) return;
  withdrawn_ = true;
  stop_.store(true, std::memory_order_relaxed);
  if (creator_.joinable()) creator_.join();
  std::string path = dir_ + "/";
  const std::size_t base = path.size();
  for (std::size_t i = 0; i < count(); ++i) {
    if (states_[i].load(std::memory_order_relaxed) != kCreated) continue;
    states_[i].store(kWriters, std::memory_order_relaxed);
    path.resize(base);
    path += name(i);
    ::unlink(path.c_str());
  }
}

}  // namespace kelvarn
