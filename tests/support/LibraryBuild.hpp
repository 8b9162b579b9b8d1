// End-to-end support: generate a library with the built kelvarn into a fresh
// directory, build it with its own Makefile and the system C compiler, and
// link and run C programs against it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunKelvarn.hpp"

namespace kelvarn::testing {

inline const char* kSanitizeFlags =
    "-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all";

// Headers shared by the C test programs (check.h), and the script that runs
// a 32-bit program natively or under qemu-i386, or skips it (77).
inline const std::string kSupportDir = std::string(KELVARN_SOURCE_DIR) + "/tests/support";
inline const std::string kRunOrSkip = kSupportDir + "/run_or_skip.sh";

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
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(std::filesystem::exists(dir / "lib" / "generated.a"));
  }

  // Compiles and links `program` against generated.a into dir/`output`.
  RunResult link(const std::string& program, const std::string& cflags, const std::string& output = "user") {
    return shell("cc -std=c11 -Wall -Wextra -Werror " + cflags + " -I lib -I " + shellQuote(kSupportDir) + " -o " +
                     output + " " + shellQuote(program) + " lib/generated.a",
                 dir);
  }

  // Compiles and links `program` against generated.a and runs it.
  RunResult linkAndRun(const std::string& program, const std::string& cflags) {
    auto built = link(program, cflags);
    EXPECT_EQ(built.status, 0) << built.out;
    if (built.status != 0) return built;
    return shell("ASAN_OPTIONS=detect_leaks=0 ./user", dir);
  }

  // Whether the C compiler here builds 32-bit programs.
  bool has32BitToolchain() {
    return shell("printf 'int main(void){return 0;}' > m32.c && cc -m32 -o m32 m32.c", dir).status == 0;
  }

  // Runs the command line of a 32-bit program: natively, or under qemu-i386
  // where this system cannot execute it; status 77 where neither works.
  RunResult run32(const std::string& command) { return shell("sh " + shellQuote(kRunOrSkip) + " " + command, dir); }

  // Builds the library (with `cflags` in place of the Makefile's own, when
  // given) and `program` with `cflags`, and runs it: it must end well and
  // print `passed`.
  void expectPasses(const std::string& program, const std::string& passed, const std::string& cflags = "") {
    ASSERT_NO_FATAL_FAILURE(make(cflags));
    auto run = linkAndRun(program, cflags);
    EXPECT_EQ(run.status, 0) << cflags << "\n" << run.out;
    EXPECT_NE(run.out.find(passed), std::string::npos) << cflags << "\n" << run.out;
  }

  // expectPasses plainly and then under the address and undefined-behaviour
  // sanitizers.
  void expectPassesPlainAndSanitized(const std::string& program, const std::string& passed) {
    for (const char* cflags : {"", kSanitizeFlags}) ASSERT_NO_FATAL_FAILURE(expectPasses(program, passed, cflags));
  }

  // expectPasses for a 32-bit build: the library with `makeFlags`, the
  // program with `linkFlags`. Skips the test where this system builds or
  // runs no 32-bit program.
  void expectPasses32(const std::string& program, const std::string& passed,
                      const std::string& makeFlags = "-m32 -O -g -Wall -Wextra",
                      const std::string& linkFlags = "-m32") {
    if (!has32BitToolchain()) GTEST_SKIP() << "no 32-bit C toolchain";
    ASSERT_NO_FATAL_FAILURE(make(makeFlags));
    auto built = link(program, linkFlags, "user32");
    ASSERT_EQ(built.status, 0) << built.out;
    auto run = run32("./user32");
    if (run.status == 77) GTEST_SKIP() << run.out;
    EXPECT_EQ(run.status, 0) << makeFlags << "\n" << run.out;
    EXPECT_NE(run.out.find(passed), std::string::npos) << makeFlags << "\n" << run.out;
  }

  std::filesystem::path dir;
};

}  // namespace kelvarn::testing
