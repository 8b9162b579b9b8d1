// A run stopped at any moment leaves every file under its final name whole:
// kelvarn is started on many types and stopped by a signal after a delay,
// over and over, and each file that stands under a final name must be the
// one a complete run writes (or, over an earlier output, the earlier one).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Types of several shapes: records, tagged unions, containers; `extra`
// changes every type's text, so that two sets give different files.
std::string manyTypes(int count, const std::string& extra) {
  std::string defs;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 3) {
      case 0:
        defs += "R" + n + " ::= \"r" + n + "\" int32 {a} string {b" + extra + "} ;\n";
        break;
      case 1:
        defs += "U" + n + " ::= \"u" + n + "x\" int8 {x} | \"u" + n + "y" + extra + "\" R" + std::to_string(i - 1) +
                " {y} ;\n";
        break;
      default:
        defs += "L" + n + " ::= * U" + std::to_string(i - 1) + " ;\n";
    }
  }
  return defs;
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = readFile(e.path());
  return files;
}

// Starts kelvarn with `args` in `cwd` (with `signal` ignored when `ignored`),
// sends it `signal` after `delay`, and returns the wait status.
int runStopped(const std::vector<std::string>& args, const fs::path& cwd, int signal, std::chrono::milliseconds delay,
               bool ignored = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ignored) ::signal(signal, SIG_IGN);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(KELVARN_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(KELVARN_BINARY, argv.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class StoppedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::freshDir("StoppedRun");
    writeFile(dir / "old.kv", manyTypes(kTypes, ""));
    writeFile(dir / "new.kv", manyTypes(kTypes, "z"));
    for (const char* which : {"old", "new"}) {
      const auto r = testing::runKelvarn({"-o", which, std::string(which) + ".kv"}, dir);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    oldFiles = filesIn(dir / "old");
    newFiles = filesIn(dir / "new");
    ASSERT_GT(newFiles.size(), std::size_t{2} * kTypes);
  }
  void TearDown() override { fs::remove_all(dir); }

  static constexpr int kTypes = 2000;
  fs::path dir;
  std::map<std::string, std::string> oldFiles, newFiles;
};

TEST_F(StoppedRun, EveryFileUnderItsFinalNameIsWhole) {
  struct Case {
    int signal;
    int delayMs;
  };
  const Case cases[] = {{SIGINT, 0},    {SIGTERM, 20}, {SIGINT, 60},   {SIGTERM, 120}, {SIGINT, 200},
                        {SIGTERM, 350}, {SIGINT, 600}, {SIGKILL, 100}, {SIGKILL, 300}, {SIGTERM, 1000}};
  int stopped = 0;
  for (const bool over : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(over ? "over the earlier output" : "into an empty directory") + ", signal " +
                               std::to_string(c.signal) + " after " + std::to_string(c.delayMs) + " ms";
      const fs::path out = dir / "out";
      fs::remove_all(out);
      if (over)
        fs::copy(dir / "old", out);
      else
        fs::create_directory(out);
      const int status = runStopped({"-f", "-o", "out", "new.kv"}, dir, c.signal, std::chrono::milliseconds(c.delayMs));
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), c.signal) << what;
        ++stopped;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
      }
      for (const auto& [name, text] : filesIn(out)) {
        if (name.ends_with(".tmp")) {
          // Only a signal that cannot be caught leaves its temporary files.
          EXPECT_EQ(c.signal, SIGKILL) << what << ": " << name << " left";
          continue;
        }
        const auto complete = newFiles.find(name);
        ASSERT_NE(complete, newFiles.end()) << what << ": " << name;
        const bool earlier = over && oldFiles.count(name) && oldFiles[name] == text;
        EXPECT_TRUE(text == complete->second || earlier) << what << ": " << name << " is not whole";
      }
    }
  }
  // The delays reach into the run, not only past its end.
  EXPECT_GT(stopped, 0);
}

// A program started with SIGINT ignored, as a shell starts an asynchronous
// command, runs on through it and writes every file.
TEST_F(StoppedRun, AnIgnoredSignalStaysIgnored) {
  const int status = runStopped({"-o", "out", "new.kv"}, dir, SIGINT, std::chrono::milliseconds(50), true);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(filesIn(dir / "out"), newFiles);
}

}  // namespace
}  // namespace kelvarn
