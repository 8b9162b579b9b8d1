// Writing the generated files: the output directory, temporary files, notes.
#include "driver/Output.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <thread>

#include "core/TypeModel.hpp"
#include "driver/Parallel.hpp"

namespace fs = std::filesystem;

namespace kelvarn {

namespace {

bool endsWithTmp(const std::string& name) {
  constexpr std::string_view tmp = ".tmp";
  return name.size() >= tmp.size() && name.compare(name.size() - tmp.size(), tmp.size(), tmp) == 0;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompilerError(path + ": " + std::strerror(errno));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the pieces of `text` to the open file `fd` (at `path`) with as few
// writes as the system allows, straight from where they lie, and closes it.
void writeAndClose(int fd, const std::string& path, std::span<const std::string_view> text) {
  constexpr std::size_t kMaxVectors = 1024;  // what every system takes in one call
  std::vector<iovec> vectors;
  vectors.reserve(std::min(text.size(), kMaxVectors));
  std::size_t next = 0;  // the first piece not written whole
  std::size_t done = 0;  // how much of it is written
  for (;;) {
    vectors.clear();
    for (std::size_t p = next; p < text.size() && vectors.size() < kMaxVectors; ++p) {
      const std::string_view piece = text[p].substr(p == next ? done : 0);
      if (!piece.empty()) vectors.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
    }
    if (vectors.empty()) break;
    const auto n = ::writev(fd, vectors.data(), static_cast<int>(vectors.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw CompilerError(path + ": write failed");
    }
    // Goes past what was written; a piece written in part is taken up again.
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t rest = text[next].size() - done;
      if (left < rest) {
        done += left;
        break;
      }
      left -= rest;
      ++next;
      done = 0;
    }
  }
  if (::close(fd) != 0) throw CompilerError(path + ": write failed");
}

// The temporary files of the run, noted before they are created. Writers
// hold `creating` shared while they note and create a file; the signals'
// thread takes it for good before it removes the files, so that none is
// created after.
struct Temporaries {
  std::shared_mutex creating;
  std::mutex mutex;  // for `paths`
  std::vector<std::string> paths;
};

// Never destroyed: a signal may come while the program ends.
Temporaries& temporaries() {
  static Temporaries* const all = new Temporaries;
  return *all;
}

// Removes the noted files and forgets them; the lock is held.
void removeNoted(Temporaries& t) {
  for (const auto& path : t.paths) ::unlink(path.c_str());
  t.paths.clear();
}

}  // namespace

void checkDirReadiness(const Options& options, std::ostream& out) {
  if (!options.optOutputDir) return;
  const fs::path dir = *options.optOutputDir;
  if (!fs::exists(dir)) {
    fs::create_directory(dir);
    return;
  }
  if (!fs::is_directory(dir)) throw CompilerError(dir.string() + ": not a directory");

  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path().filename().string());
  if (entries.empty()) return;

  auto refuse = [&out] {
    out << "output directory is not empty\n";
    out.flush();
    throw ExitRun{1};
  };
  if (!options.optForce) refuse();
  for (const auto& name : entries)
    if (fs::is_directory(dir / name)) refuse();
  for (const auto& name : entries)
    if (endsWithTmp(name)) fs::remove(dir / name);
}

void writeFilesStdout(std::ostream& out, const EmittedFiles& files) {
  constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  std::string buffer;
  buffer.reserve(2 * kFlushAt);
  for (std::size_t f = 0; f < files.fileCount(); ++f) {
    for (std::size_t i = 0; i < files.partCount(f); ++i) {
      buffer += "/* ";
      buffer += showFilePartKey(files.key(f, i));
      buffer += " */\n";
      files.appendPart(f, i, buffer);
      if (buffer.size() >= kFlushAt) {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
      }
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

void writeTemporary(const std::string& path, std::span<const std::string_view> text) {
  const std::string tmp = path + ".tmp";
  int fd;
  {
    Temporaries& t = temporaries();
    const std::shared_lock<std::shared_mutex> creating(t.creating);
    {
      const std::lock_guard<std::mutex> lock(t.mutex);
      t.paths.push_back(tmp);
    }
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) throw CompilerError(tmp + ": " + std::strerror(errno));
  writeAndClose(fd, tmp, text);
}

void writeTemporary(const std::string& path, std::string_view text) {
  writeTemporary(path, std::span<const std::string_view>(&text, 1));
}

void putFilesInPlace(const std::vector<std::string>& paths, std::ostream& err) {
  // The notes are collected and written in blocks (standard error writes
  // each piece at once otherwise); what is noted before a failure is
  // written before the failure is reported.
  constexpr std::size_t kNotesBlock = std::size_t{64} << 10;
  std::ostringstream notes;
  const auto flushNotes = [&notes, &err] {
    err << notes.view();
    notes.str(std::string());
  };
  try {
    for (const auto& path : paths) {
      checkTimeStampAndRename(path, notes);
      if (notes.view().size() >= kNotesBlock) flushNotes();
    }
  } catch (...) {
    flushNotes();
    throw;
  }
  flushNotes();
  const std::lock_guard<std::mutex> lock(temporaries().mutex);
  temporaries().paths.clear();
}

void checkTimeStampAndRename(const std::string& path, std::ostream& err) {
  const std::string tmp = path + ".tmp";
#if defined(RENAME_NOREPLACE)
  // A rename that fails when the file exists tells in one step whether it
  // did; otherwise the steps below decide, and report any failure.
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    err << "kelvarn: create " << path << "\n";
    return;
  }
#endif
  if (!fs::exists(path)) {
    fs::rename(tmp, path);
    err << "kelvarn: create " << path << "\n";
    return;
  }
  if (readWhole(tmp) == readWhole(path)) {
    fs::remove(tmp);
    err << "kelvarn: don't update " << path << "\n";
  } else {
    fs::rename(tmp, path);
    err << "kelvarn: update " << path << "\n";
  }
}

void removeTemporaries() {
  Temporaries& t = temporaries();
  const std::lock_guard<std::mutex> lock(t.mutex);
  removeNoted(t);
}

void removeTemporariesOnSignals() {
  // A signal the program was started with ignored (an asynchronous command
  // of a shell ignores SIGINT) stays ignored.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int stop : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    if (::sigaction(stop, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&stops, stop);
  }
  if (sigisemptyset(&stops)) return;
  // Every thread started from here on has them blocked; this one waits.
  if (::pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0) return;
  std::thread([stops] {
    int stop = 0;
    while (::sigwait(&stops, &stop) != 0) {
    }
    Temporaries& t = temporaries();
    t.creating.lock();  // for good: no temporary file is created after this
    t.mutex.lock();
    removeNoted(t);
    std::signal(stop, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, stop);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    std::raise(stop);
  }).detach();
}

}  // namespace kelvarn
