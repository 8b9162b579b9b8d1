// Creating a run's files beside the steps before the emission.
#include "driver/EarlyFiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarn {

EarlyFiles::EarlyFiles(std::string dir, std::vector<std::string> names)
    : dir_(std::move(dir)),
      names_(std::move(names)),
      states_(std::make_unique<std::atomic<unsigned char>[]>(names_.size())) {
  index_.reserve(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    states_[i].store(index_.emplace(names_[i], i).second ? kFree : kWriters, std::memory_order_relaxed);
  }
  creator_ = std::thread([this] { run(); });
}

EarlyFiles::~EarlyFiles() { withdraw(); }

void EarlyFiles::run() {
  std::string path = dir_ + "/";
  const std::size_t base = path.size();
  for (std::size_t i = 0; i < names_.size() && !stop_.load(std::memory_order_relaxed); ++i) {
    unsigned char free = kFree;
    if (!states_[i].compare_exchange_strong(free, kCreating, std::memory_order_acq_rel)) continue;
    path.resize(base);
    path += names_[i];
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

bool EarlyFiles::take(std::string_view name) {
  const auto found = index_.find(name);
  if (found == index_.end()) return false;
  std::atomic<unsigned char>& state = states_[found->second];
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
  std::string path;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (states_[i].load(std::memory_order_relaxed) != kCreated) continue;
    states_[i].store(kWriters, std::memory_order_relaxed);
    path = dir_ + "/";
    path += names_[i];
    ::unlink(path.c_str());
  }
}

}  // namespace kelvarn
