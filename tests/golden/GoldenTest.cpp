// Golden files: every tests/golden/<case>.kv is compiled by the built kelvarn
// to standard output (with the options of <case>.args, one per line, if that
// file exists) and compared byte for byte with <case>.out. Adding a case is
// adding its files; scripts/update-goldens.sh rewrites the .out files so that
// a change of output shows up as a diff to review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
namespace kt = kelvarn::testing;

const fs::path kGoldenDir = fs::path(KELVARN_SOURCE_DIR) / "tests" / "golden";

// The case names: the stems of the folder's .kv files, sorted.
std::vector<std::string> goldenCases() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kGoldenDir))
    if (e.path().extension() == ".kv") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The options of a case: the non-empty lines of <case>.args, without
// trailing blanks or carriage returns.
std::vector<std::string> caseArgs(const std::string& name) {
  std::vector<std::string> args;
  std::istringstream in(kt::readFile(kGoldenDir / (name + ".args")));
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty()) args.push_back(line);
  }
  return args;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Where two texts first differ, with the lines before it for orientation.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  const auto want = splitLines(expected);
  const auto got = splitLines(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::ostringstream msg;
  msg << "first difference at line " << i + 1 << " (expected " << want.size() << " lines, got " << got.size() << ")\n";
  for (std::size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) msg << "   " << want[k] << "\n";
  msg << "-  " << (i < want.size() ? want[i] : "<end of file>") << "\n";
  msg << "+  " << (i < got.size() ? got[i] : "<end of file>") << "\n";
  if (i == want.size() && i == got.size()) msg << "(the texts differ only in the final line break)\n";
  return msg.str();
}

// A case name as a test name: characters other than letters and digits
// become '_'.
std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatches) {
  const std::string name = GetParam();
  const auto expectedFile = kGoldenDir / (name + ".out");
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing; write it with scripts/update-goldens.sh "
                                        << name << " and review it";

  // Run as `kelvarn [options] <case>.kv` in a directory of its own.
  const auto dir = kt::freshDir("golden-" + name);
  fs::copy_file(kGoldenDir / (name + ".kv"), dir / (name + ".kv"));
  auto args = caseArgs(name);
  args.push_back(name + ".kv");
  const auto r = kt::runKelvarn(args, dir);
  fs::remove_all(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  const std::string expected = kt::readFile(expectedFile);
  if (r.out == expected) return;
  const auto actualFile = fs::path(GOLDEN_ACTUAL_DIR) / (name + ".out");
  fs::create_directories(actualFile.parent_path());
  kt::writeFile(actualFile, r.out);
  ADD_FAILURE() << name << ": output differs from " << expectedFile << "\n"
                << firstDifference(expected, r.out) << "whole output in " << actualFile << "; see all changes with\n"
                << "  diff -u " << expectedFile << " " << actualFile << "\n"
                << "and after review accept them with scripts/update-goldens.sh " << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(goldenCases()), testName);

// Every .out and .args file belongs to a case, so a renamed or removed case
// leaves no stale expectation behind.
TEST(GoldenFolder, EveryFileBelongsToACase) {
  for (const auto& e : fs::directory_iterator(kGoldenDir)) {
    const auto ext = e.path().extension();
    if (ext != ".out" && ext != ".args") continue;
    auto kv = e.path();
    kv.replace_extension(".kv");
    EXPECT_TRUE(fs::exists(kv)) << e.path() << " has no " << kv.filename();
  }
}

}  // namespace
}  // namespace kelvarn
