// Writing the generated files: the output directory, temporary files, notes.
#include "driver/Output.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// Appends the pieces of `text` to the file at `path` (created when missing).
void appendWhole(const std::string& path, std::span<const std::string_view> text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) throw CompilerError(path + ": " + std::strerror(errno));
  writeAndClose(fd, path, text);
}

}  // namespace

bool checkDirReadiness(const Options& options, std::ostream& out) {
  if (!options.optOutputDir) return false;
  const fs::path dir = *options.optOutputDir;
  if (!fs::exists(dir)) {
    fs::create_directory(dir);
    return true;
  }
  if (!fs::is_directory(dir)) throw CompilerError(dir.string() + ": not a directory");

  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path().filename().string());
  if (entries.empty()) return true;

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
  return false;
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

std::vector<std::string> writeFilesDir(const EmittedFiles& files, const std::string& dir, unsigned threads) {
  const std::size_t count = files.fileCount();
  std::vector<std::string> paths(count);
  for (std::size_t f = 0; f < count; ++f) paths[f] = dir + "/" + std::string(files.fileName(f));
  // After a failure the files not yet begun are left alone.
  std::atomic<bool> failed{false};
  parallelFor(count, threads, [&](std::size_t f) {
    if (failed.load(std::memory_order_relaxed)) return;
    try {
      std::string text;
      files.appendFile(f, text);
      writeTemporary(paths[f], text);
    } catch (...) {
      failed = true;
      throw;
    }
  });
  return paths;
}

void writeTemporary(const std::string& path, std::span<const std::string_view> text) {
  appendWhole(path + ".tmp", text);
}

void writeTemporary(const std::string& path, std::string_view text) {
  writeTemporary(path, std::span<const std::string_view>(&text, 1));
}

namespace {

// Writes the pieces of `text` into the file at `path` that `fd` opened, once
// `opened` is called; false, with nothing done, when the open failed with
// `skipped` (an errno). The file is the run's own: should `opened` fail (it
// notes the file, and may run out of memory), nothing would know to remove
// it, so it goes here.
bool writeOpened(int fd, int skipped, const std::string& path, std::span<const std::string_view> text,
                 FunctionRef<void()> opened) {
  if (fd < 0 && errno == skipped) return false;
  if (fd < 0) throw CompilerError(path + ": " + std::strerror(errno));
  try {
    opened();
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  writeAndClose(fd, path, text);
  return true;
}

}  // namespace

bool createWhole(const std::string& path, std::span<const std::string_view> text, FunctionRef<void()> created) {
  return writeOpened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), EEXIST, path, text, created);
}

bool fillCreated(const std::string& path, std::span<const std::string_view> text, FunctionRef<void()> opened) {
  return writeOpened(::open(path.c_str(), O_WRONLY | O_CLOEXEC), ENOENT, path, text, opened);
}

void removeFiles(const std::vector<std::string>& paths) {
  std::error_code ignored;
  for (const auto& path : paths) fs::remove(path, ignored);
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

}  // namespace kelvarn
