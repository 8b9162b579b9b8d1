// End-to-end support: generate a library with the built kelvarn into a fresh
// directory, build it with its own Makefile and the system C compiler, and
// link and run C programs against it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/RunKelvarn.hpp"

namespace kelvarn::testing {

inline const char* kSanitizeFlags =
    "-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all";

// Headers shared by the C test programs (check.h).
inline const std::string kSupportDir = std::string(KELVARN_SOURCE_DIR) + "/tests/support";

struct Shell {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs a shell command in `cwd`.
inline Shell shell(const std::string& command, const std::filesystem::path& cwd) {
  const std::string full = "cd " + shellQuote(cwd.string()) + " && (" + command + ") 2>&1 </dev/null";
  Shell r;
  FILE* pipe = ::popen(full.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// A fixture owning a fresh directory; the library goes to dir/lib.
class LibraryBuild : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir);
  }

  // Writes the library of the definition file `definitions` into dir/lib.
  void generate(const std::string& definitions, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", "lib", definitions});
    auto r = runKelvarn(args, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // Builds generated.a with the Makefile, with `cflags` in place of its own
  // when given.
  void make(const std::string& cflags = "") {
    const std::string cmd =
        "make -C lib clean && make -C lib" + (cflags.empty() ? "" : " CFLAGS=" + shellQuote(cflags));
    auto r = shell(cmd, dir);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(std::filesystem::exists(dir / "lib" / "generated.a"));
  }

  // Extra sources to link beside generated.a (stand-ins for what the library
  // does not yet provide); none by default.
  virtual std::string extraSources() { return ""; }

  // Compiles and links `program` against generated.a and runs it.
  Shell linkAndRun(const std::string& program, const std::string& cflags) {
    auto built = shell("cc -std=c11 -Wall -Wextra -Werror " + cflags + " -I lib -I " + shellQuote(kSupportDir) +
                           " -o user " + shellQuote(program) + " " +
                           extraSources() + " lib/generated.a",
                       dir);
    EXPECT_EQ(built.status, 0) << built.output;
    if (built.status != 0) return built;
    return shell("ASAN_OPTIONS=detect_leaks=0 ./user", dir);
  }

  std::filesystem::path dir;
};

}  // namespace kelvarn::testing
