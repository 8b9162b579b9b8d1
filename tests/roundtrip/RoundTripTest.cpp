// Random values of every type of every.kv printed and read back, encoded
// and decoded back, through the program that kelvarn_roundtrip writes: with
// gcc, and under the address and undefined-behaviour sanitizers with gcc
// and clang, on fixed seeds; deep values, absent lists and values that hold
// themselves likewise; and, with the reader's work checked, the types of
// late.kv, whose alternatives part only after a nested value.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::shell;
using testing::shellQuote;

const std::string kEvery = std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/every.kv";
const std::string kLate = std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/late.kv";

class RoundTrip : public LibraryBuild {
 protected:
  // Writes the program for the library in lib (generated with `options`),
  // builds both with `cc` and `cflags`, and runs it on `seeds` at `size`,
  // once with each of the program's `checks` (options: deep values, absent
  // lists, values that hold themselves, a small stack).
  void expectRoundTrips(const std::string& cc, const std::string& cflags, const std::vector<int>& seeds, int size,
                        const std::vector<std::string>& checks = {""}) {
    auto written = shell(shellQuote(KELVARN_ROUNDTRIP) + " " + options_ + shellQuote(defs_) + " > roundtrip.c", dir);
    ASSERT_EQ(written.status, 0) << written.out;
    auto built = shell("make -C lib clean >/dev/null && make -C lib CC=" + cc + " CFLAGS=" + shellQuote(cflags) +
                           " >/dev/null && " + cc + " -std=c99 -Wall -Wextra -Werror " + cflags +
                           " -pthread -I lib -o roundtrip roundtrip.c lib/generated.a",
                       dir);
    ASSERT_EQ(built.status, 0) << built.out;
    for (const std::string& options : checks)
      for (const int seed : seeds) {
        auto run = shell("ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 ./roundtrip " + options + " " +
                             std::to_string(seed) + " " + std::to_string(size),
                         dir);
        EXPECT_EQ(run.status, 0) << cc << " " << cflags << " " << options << " seed " << seed << ":\n" << run.out;
        EXPECT_NE(run.out.find("values checked"), std::string::npos) << run.out;
        if (defs_ != kEvery) continue;
        // Opt holds the only texts that cannot tell values apart.
        EXPECT_EQ(run.out.find(" 0 text round trips counted apart"), std::string::npos) << run.out;
        // Node nests through its fields and through Nodes, Nodes through
        // Node: two values along each of three walks, and two values that
        // hold themselves, each walked three ways.
        if (options.find("-d") != std::string::npos) {
          EXPECT_NE(run.out.find(", 6 deep values"), std::string::npos) << run.out;
        }
        if (options.find("-c") != std::string::npos) {
          EXPECT_NE(run.out.find(", 6 walks of values that hold themselves stopped"), std::string::npos) << run.out;
        }
      }
  }
  std::string options_;
  std::string defs_ = kEvery;
};

TEST_F(RoundTrip, RandomValuesOfEveryTypeHold) {
  ASSERT_NO_FATAL_FAILURE(generate(kEvery));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O2 -g", {1, 2, 3}, 20000));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", kSanitizeFlags, {4}, 2000));
  if (shell("command -v clang", dir).status == 0) {
    ASSERT_NO_FATAL_FAILURE(expectRoundTrips("clang", kSanitizeFlags, {5}, 2000));
  }
}

// Values nested a million levels deep through fields and a hundred thousand
// through lists print, read back, compare, encode and decode on the default
// stack, and a tenth of that in a thread with a 256 KiB stack; absent lists
// and strings are empty to every method that only reads; show, tlvencode
// and isequal of a value that holds itself stop with a message and abort.
TEST_F(RoundTrip, DeepAbsentAndSelfHoldingValuesHold) {
  ASSERT_NO_FATAL_FAILURE(generate(kEvery));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O2 -g", {7}, 200, {"-d 1000000 -n -c", "-t -d 1000000 -n -c"}));
  const std::string cc = shell("command -v clang", dir).status == 0 ? "clang" : "gcc";
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips(cc, kSanitizeFlags, {8}, 200, {"-d 100000 -n -c", "-t -d 100000 -n -c"}));
}

// Under weak naming every method is reached through its wrapper.
TEST_F(RoundTrip, WeakNamingHolds) {
  ASSERT_NO_FATAL_FAILURE(generate(kEvery, {"-w"}));
  options_ = "-w ";
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O1", {6}, 1000));
}

// Values of late.kv nested 1,000 levels deep, and random ones, read back in
// a work within a fixed multiple of their texts' length (the program's
// RT_READ_WORK), plain and under the sanitizers.
TEST_F(RoundTrip, LatePartingValuesReadBackInLinearWork) {
#ifndef KELVARN_READER_PROOF
  GTEST_SKIP() << "the reader's work count is checked with KELVARN_READER_PROOF";
#endif
  defs_ = kLate;
  ASSERT_NO_FATAL_FAILURE(generate(kLate));
  ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O2 -g -DRT_READ_WORK=1", {9, 10}, 5000, {"-d 1000"}));
  const std::string cc = shell("command -v clang", dir).status == 0 ? "clang" : "gcc";
  ASSERT_NO_FATAL_FAILURE(
      expectRoundTrips(cc, std::string(kSanitizeFlags) + " -DRT_READ_WORK=1", {11}, 1000, {"-d 1000", "-t -d 1000"}));
}

// Definitions on which the reader fails today without a warning, each the
// smallest that shows it: an absent first field of one type or another
// before a shared literal, where the text parts only after it
// (absent_parting.kv: ab2 holding two absent values does not read back),
// and where it never parts (absent_alike.kv: lfa and lfb holding absent
// values print alike, and the compiler does not warn); an absent value
// before a postfix that tells its type (absent_postfix.kv: "NULL p5" is a
// C holding an absent P, read as an absent C). Disabled until the
// reader and its check handle them; run with
// --gtest_also_run_disabled_tests.
TEST_F(RoundTrip, DISABLED_AbsentFirstFieldsOfTypesThatPartLater) {
  for (const char* file : {"absent_parting.kv", "absent_alike.kv", "absent_postfix.kv"}) {
    SCOPED_TRACE(file);
    defs_ = std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/" + file;
    ASSERT_EQ(shell("rm -rf lib", dir).status, 0);
    ASSERT_NO_FATAL_FAILURE(generate(defs_));
    ASSERT_NO_FATAL_FAILURE(expectRoundTrips("gcc", "-O1 -DRT_READ_WORK=1", {1, 2}, 100, {"-d 100"}));
  }
}

// A hand-written text with parentheses around a value of a type whose own
// literal is "(" (paren_literal.kv): "(q)" fails to read at its ")" today.
// Disabled until the reader reads it again.
TEST_F(RoundTrip, DISABLED_ParenthesesAroundAValueOfATypeWithTheLiteralParenthesis) {
  ASSERT_NO_FATAL_FAILURE(generate(std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/paren_literal.kv"));
  ASSERT_NO_FATAL_FAILURE(expectPassesPlainAndSanitized(
      std::string(KELVARN_SOURCE_DIR) + "/tests/roundtrip/paren_literal.c", "paren_literal: passed"));
}

}  // namespace
}  // namespace kelvarn
