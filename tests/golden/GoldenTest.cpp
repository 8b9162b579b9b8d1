// Golden files: every tests/golden/<case>.kv is compiled by the built kelvarn
// to standard output (with the options of <case>.args, one per line, if that
// file exists) and compared byte for byte with <case>.out. Adding a case is
// adding its files; scripts/update-goldens.sh rewrites the .out files (by
// running this test with KELVARN_UPDATE_GOLDENS set) so that a change of
// output shows up as a diff to review.
//
// The fixed files of the library (the engine, the string type, the reader
// machine, the isequal walk: emitters/runtime/*.[ch]) stand once, in their
// sources: a part whose text is a fixed file byte for byte is written into
// the .out files as one line naming the file, and a part that differs from
// its file in any byte shows whole. The generated text common to every
// library (the integer types' methods, the TLV walks) stands once too: in
// the library case, no_types.out, which holds the whole output. Every other
// case's .out holds only the parts whose text differs from the library
// case's part of the same key (the files of its own types, and what its
// options change), then the keys of the library case's parts that it lacks;
// the parts it leaves out are compared with the library case's output of
// the same compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string_view>

#include "support/FixedFiles.hpp"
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

// The case whose .out holds the whole output, the library's fixed text with
// it.
const std::string kLibraryCase = "no_types";

// One part of kelvarn's standard output: its header line ("/* (key) */")
// and its text.
struct OutputPart {
  std::string header;
  std::string text;
};

const std::string kHeadStart = "/* (\"";
const std::string kHeadEnd = ") */";

// The parts of an output in order; text before the first header would be a
// part with an empty header.
std::vector<OutputPart> splitParts(const std::string& output) {
  std::vector<OutputPart> parts;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string_view line(output.data() + at, end - at);
    const std::string_view bare = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
    if (bare.starts_with(kHeadStart) && bare.ends_with(kHeadEnd))
      parts.push_back({std::string(line), ""});
    else if (parts.empty())
      parts.push_back({"", std::string(line)});
    else
      parts.back().text += line;
    at = end;
  }
  return parts;
}

// What a case's .out holds of its output: the parts whose text differs from
// the library case's part of the same key, then a line for every part of
// the library case that the case lacks.
std::string ownParts(const std::string& output, const std::string& libraryOutput) {
  std::map<std::string, std::string> library;
  for (const auto& p : splitParts(libraryOutput)) library.emplace(p.header, p.text);
  std::string out = "/* the parts that " + kLibraryCase + ".out holds alike are left out */\n";
  for (const auto& p : splitParts(output)) {
    const auto same = library.find(p.header);
    const bool alike = same != library.end() && same->second == p.text;
    if (same != library.end()) library.erase(same);
    if (!alike) out += p.header + p.text;
  }
  for (const auto& p : splitParts(libraryOutput))
    if (library.count(p.header)) out += "/* lacks " + p.header.substr(3);
  return out;
}

// An output with the text of every part that is a fixed file replaced by a
// line naming the file.
std::string nameFixedFiles(const std::string& output) {
  std::string out;
  for (const auto& p : splitParts(output)) out += p.header + kt::namedIfFixed(p.text);
  return out;
}

bool updating() { return std::getenv("KELVARN_UPDATE_GOLDENS") != nullptr; }

// What kelvarn prints for a case, run as `kelvarn [options] <case>.kv` in a
// directory of its own; the status and errors are checked.
std::string caseOutput(const std::string& name) {
  const auto dir = kt::freshDir("golden-" + name);
  fs::copy_file(kGoldenDir / (name + ".kv"), dir / (name + ".kv"));
  auto args = caseArgs(name);
  args.push_back(name + ".kv");
  const auto r = kt::runKelvarn(args, dir);
  fs::remove_all(dir);
  EXPECT_EQ(r.status, 0) << name << ": " << r.out << r.err;
  EXPECT_EQ(r.err, "") << name;
  return r.out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatches) {
  const std::string name = GetParam();
  const auto expectedFile = kGoldenDir / (name + ".out");
  std::string actual = nameFixedFiles(caseOutput(name));
  if (name != kLibraryCase) actual = ownParts(actual, nameFixedFiles(caseOutput(kLibraryCase)));
  if (HasFailure()) return;

  if (updating()) {
    const bool same = fs::exists(expectedFile) && kt::readFile(expectedFile) == actual;
    if (!same) kt::writeFile(expectedFile, actual);
    std::cout << (same ? "unchanged " : "updated   ") << "tests/golden/" << name << ".out\n";
    return;
  }
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing; write it with scripts/update-goldens.sh "
                                        << name << " and review it";
  const std::string expected = kt::readFile(expectedFile);
  if (actual == expected) return;
  const auto actualFile = fs::path(GOLDEN_ACTUAL_DIR) / (name + ".out");
  fs::create_directories(actualFile.parent_path());
  kt::writeFile(actualFile, actual);
  ADD_FAILURE() << name << ": output differs from " << expectedFile << "\n"
                << firstDifference(expected, actual) << "whole output in " << actualFile << "; see all changes with\n"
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
