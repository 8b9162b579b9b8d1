// Creating the files of a run into an empty output directory while the
// steps before the emission run.
//
// Creating a file adds an entry to its directory, and the system adds one
// entry at a time however many threads create: on many types the emission's
// writers spent much of their time waiting for the directory. The files each
// type will have are known once the definitions are checked, so one thread
// creates them, empty, beside the steps that come before the emission; the
// writers then only open and fill them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvarn {

class EarlyFiles {
 public:
  // Starts creating DIR/<name> for every name that `names` gives, in their
  // order; `dir` must have been empty when the run began. `names` is called
  // once, on the creating thread, so that listing and indexing the names
  // takes nothing from the caller's steps: it must only read what does not
  // change until it returns. Should it fail, nothing is created here.
  EarlyFiles(std::string dir, std::function<std::vector<std::string>()> names);
  EarlyFiles(std::string dir, std::vector<std::string> names);
  EarlyFiles(const EarlyFiles&) = delete;
  EarlyFiles& operator=(const EarlyFiles&) = delete;
  // Withdraws what is left (see withdraw).
  ~EarlyFiles();

  // Hands the file `name` to its writer: true when this run created it and
  // it is still empty, for the writer to open and fill; false when the
  // writer is to create it itself (a name not foreseen, one not created
  // yet, which is then no longer created here, or one that another process
  // made first). Waits while the names are indexed and while the file is
  // being created. Each name is taken once.
  bool take(std::string_view name);

  // Stops creating and removes the files created here that no writer took.
  // The run calls it when it fails and when it writes its files another
  // way; the destructor calls it too, so that whatever ends the run, no
  // empty file of it is left.
  void withdraw();

  // How many files were created here (for tests).
  std::size_t created() const { return created_.load(); }

 private:
  enum State : unsigned char { kFree, kCreating, kCreated, kTaken, kWriters };

  void run(const std::function<std::vector<std::string>()>& names);
  void index(std::vector<std::string> names);
  std::size_t count() const { return ends_.size(); }
  std::string_view name(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  // The index of `name`, or count() when it is not foreseen.
  std::size_t find(std::string_view name) const;

  const std::string dir_;
  // Set on the creating thread before `ready_`, and read-only after it.
  // The names end to end (a few allocations for any number of names: taking
  // them apart at the end of a large run was a step of its own).
  std::string text_;
  std::vector<std::uint32_t> ends_;   // where each name ends in text_
  std::vector<std::uint32_t> slots_;  // open addressing: 1 + a name's index, or 0
  std::unique_ptr<std::atomic<unsigned char>[]> states_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> created_{0};
  std::thread creator_;
  bool withdrawn_ = false;
};

}  // namespace kelvarn
