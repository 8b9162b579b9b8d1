// The compiler's run road, end to end: banner, usage, option errors, the
// output directory, replace-on-change, and parse errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/CommandLine.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
using testing::freshDir;
using testing::readFile;
using testing::runKelvarn;
using testing::writeFile;

const char* kTwoTypes = "Shape ::= \"circle\" int32 {r} | \"rect\" int32 {w} int32 {h} ;\nShapes ::= * Shape ;\n";

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

class RunRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    writeFile(dir / "types.kv", kTwoTypes);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(RunRoad, VersionIgnoresEverythingElse) {
  auto r = runKelvarn({"types.kv", "-o", "missing/deeper/out", "-v", "-w"}, dir);
  EXPECT_EQ(r.out, "Tulvane kelvarn 1.0.2 (rev. 727)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A run with nothing to compile fails, with or without an output directory,
// and touches no directory.
TEST_F(RunRoad, NoInputFilePrintsUsageAndFails) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-d", "-o", "out"}, {"-w", "--"}}) {
    auto r = runKelvarn(args, dir);
    EXPECT_EQ(r.out, "Too few arguments.\n" + usage("kelvarn"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST_F(RunRoad, UsageNamesTheProgramAsInvoked) {
  fs::create_symlink(KELVARN_BINARY, dir / "kv");
  auto r = runKelvarn({}, dir, (dir / "kv").string());
  EXPECT_EQ(r.out, "Too few arguments.\n" + usage("kv"));
}

TEST_F(RunRoad, OptionErrorsThenUsage) {
  auto r = runKelvarn({"types.kv", "-x", "--outputdir"}, dir);
  EXPECT_EQ(r.out, "kelvarn: unrecognized option `-x'\nkelvarn: option `--outputdir' requires an argument DIR\n" +
                       usage("kelvarn"));
  EXPECT_EQ(r.out.find("Too few arguments."), std::string::npos);  // there were arguments
  EXPECT_EQ(r.status, 1);
}

TEST_F(RunRoad, UnreadableInputIsReportedOnStandardError) {
  auto r = runKelvarn({"nothere.kv"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("kelvarn: nothere.kv", 0), 0u) << r.err;
}

TEST_F(RunRoad, StandardOutputCarriesEveryPartBehindItsHeader) {
  auto r = runKelvarn({"types.kv"}, dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.rfind("/* (\"", 0), 0u);
  EXPECT_NE(r.out.find("/* (\"GCengine.c\",1,\"\") */\n"), std::string::npos);
  EXPECT_NE(r.out.find("/* (\"Makefile\",1,\"Makefile header\") */\n"), std::string::npos);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"types.kv"}));
}

TEST_F(RunRoad, AFailedWriteToStandardOutputIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto r = testing::runCommand(testing::shellQuote(KELVARN_BINARY) + " types.kv >/dev/full", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelvarn: error writing standard output\n");
}

TEST_F(RunRoad, MissingOutputDirectoryIsCreatedAndFilesNoted) {
  auto r = runKelvarn({"-o", "out", "types.kv"}, dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  const auto files = entries(dir / "out");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) EXPECT_NE(f.substr(f.size() >= 4 ? f.size() - 4 : 0), ".tmp") << f;
  // One "create" note per file, in file order.
  const auto notes = lines(r.err);
  EXPECT_EQ(notes.size(), files.size());
  for (const auto& n : notes) EXPECT_EQ(n.rfind("kelvarn: create out/", 0), 0u) << n;
  EXPECT_NE(std::find(notes.begin(), notes.end(), "kelvarn: create out/Shape.h"), notes.end());
}

// A write that fails (here: past a file size limit, the signal ignored so
// that the write returns an error) fails the run and takes back every file
// it wrote, temporary files included.
TEST_F(RunRoad, AFailedWriteIntoAnEmptyDirectoryLeavesItEmpty) {
  fs::create_directory(dir / "out");
  const auto r = testing::runCommand(
      "trap '' XFSZ; ulimit -f 8; exec " + testing::shellQuote(KELVARN_BINARY) + " -o out types.kv", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(": write failed"), std::string::npos) << r.err;
  EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{});
}

// A run refused by the checks (here two types share a tag name) leaves no
// file behind, not even an empty one.
TEST_F(RunRoad, ARefusedRunOfManyTypesLeavesItsEmptyDirectoryEmpty) {
  std::string definitions;
  for (int i = 0; i < 3000; ++i)
    definitions += "F" + std::to_string(i) + " ::= \"f" + std::to_string(i) + "\" int8 ;\n";
  definitions += "C ::= \"circle\" int8 ;\nD ::= \"circle\" int8 ;\n";
  writeFile(dir / "clash.kv", definitions);
  const auto r = runKelvarn({"-o", "out", "clash.kv"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Tag name is used by two types: circle in C and D"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{});
}

TEST_F(RunRoad, NonEmptyDirectoryIsRefusedWithoutForce) {
  fs::create_directory(dir / "out");
  writeFile(dir / "out" / "keep.c", "x");
  auto r = runKelvarn({"types.kv", "-o", "out"}, dir);
  EXPECT_EQ(r.out, "output directory is not empty\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(entries(dir / "out"), (std::vector<std::string>{"keep.c"}));
}

TEST_F(RunRoad, ForceRemovesOnlyTmpFilesEvenInDebugMode) {
  fs::create_directory(dir / "out");
  for (const char* f : {"a.tmp", "b.c.tmp", "c.TMP", "Foo.h"}) writeFile(dir / "out" / f, "x");
  auto r = runKelvarn({"-d", "-f", "-o", "out", "types.kv"}, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(entries(dir / "out"), (std::vector<std::string>{"Foo.h", "c.TMP"}));
}

TEST_F(RunRoad, ForceRefusesADirectoryHoldingASubdirectory) {
  fs::create_directories(dir / "out" / "sub");
  writeFile(dir / "out" / "a.tmp", "x");
  auto r = runKelvarn({"-f", "-o", "out", "types.kv"}, dir);
  EXPECT_EQ(r.out, "output directory is not empty\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(dir / "out" / "a.tmp"));
}

TEST_F(RunRoad, UnchangedFilesKeepTheirTimeStamps) {
  ASSERT_EQ(runKelvarn({"-o", "out", "types.kv"}, dir).status, 0);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& f : entries(dir / "out")) fs::last_write_time(dir / "out" / f, old);

  auto again = runKelvarn({"-f", "-o", "out", "types.kv"}, dir);
  ASSERT_EQ(again.status, 0) << again.err;
  for (const auto& n : lines(again.err)) EXPECT_EQ(n.rfind("kelvarn: don't update out/", 0), 0u) << n;
  for (const auto& f : entries(dir / "out")) EXPECT_EQ(fs::last_write_time(dir / "out" / f), old) << f;

  // A third type changes the tag enumeration and adds files; the rest stay.
  writeFile(dir / "types.kv", std::string(kTwoTypes) + "Extra ::= \"extra\" int8 ;\n");
  auto changed = runKelvarn({"-f", "-o", "out", "types.kv"}, dir);
  ASSERT_EQ(changed.status, 0) << changed.err;
  const auto notes = lines(changed.err);
  auto has = [&](const std::string& n) { return std::find(notes.begin(), notes.end(), n) != notes.end(); };
  EXPECT_TRUE(has("kelvarn: update out/00EnumTags.h")) << changed.err;
  EXPECT_TRUE(has("kelvarn: create out/Extra.h")) << changed.err;
  EXPECT_TRUE(has("kelvarn: don't update out/GCengine.c")) << changed.err;
  EXPECT_EQ(fs::last_write_time(dir / "out" / "GCengine.c"), old);
  EXPECT_NE(readFile(dir / "out" / "Extra.h"), "");
}

// Types that begin with one another in a web too large for the readers'
// automaton are read by the backtracking machine. The emission runs beside
// the automaton, on what it gives within its budget, and runs again once
// the automaton is found past it: the files are the machine's into an
// empty directory, into one holding the same run's files (each then left
// as it is) and on standard output alike.
TEST_F(RunRoad, DefinitionsPastTheReadersBudgetAreWrittenAlikeEverywhere) {
  writeFile(dir / "chain.kv", testing::webOfTypesBeginningWithOthers(100));
  const std::string machine = "The text readers' backtracking machine";
  const auto fresh = runKelvarn({"-o", "out", "chain.kv"}, dir);
  ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  EXPECT_NE(readFile(dir / "out" / "00Library.h").find(machine), std::string::npos);

  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& f : entries(dir / "out")) fs::last_write_time(dir / "out" / f, old);
  const auto again = runKelvarn({"-f", "-o", "out", "chain.kv"}, dir);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  std::size_t notes = 0;
  for (const auto& n : lines(again.err))
    if (n.rfind("kelvarn: ", 0) == 0) {
      ++notes;
      EXPECT_EQ(n.rfind("kelvarn: don't update out/", 0), 0u) << n;
    }
  EXPECT_EQ(notes, entries(dir / "out").size());

  const auto printed = runKelvarn({"chain.kv"}, dir);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find(machine), std::string::npos);
}

TEST_F(RunRoad, ParseErrorInALaterFileWritesNothing) {
  writeFile(dir / "bad.kv", "Broken ::= ;\n");
  auto r = runKelvarn({"-o", "out", "types.kv", "bad.kv"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("\"bad.kv\" (line 1, column 12):", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_directory(dir / "out"));
  EXPECT_TRUE(entries(dir / "out").empty());
}

}  // namespace
}  // namespace kelvarn
