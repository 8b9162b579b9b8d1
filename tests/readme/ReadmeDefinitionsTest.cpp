// The README's examples of the definition language are compiled from the
// README's own text: each ```kv block gives a library that builds without a
// warning, and each ```kv refused block is refused with a position, so the
// explanations and the compiler cannot drift apart.
#include <gtest/gtest.h>

#include <regex>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::LibraryBuild;

struct Example {
  std::string text;
  bool refused;
};

// The ```kv and ```kv refused blocks of the README, in order.
std::vector<Example> readmeExamples() {
  const std::string readme = testing::readFile(std::string(KELVARN_SOURCE_DIR) + "/README.md");
  std::vector<Example> examples;
  for (std::size_t at = readme.find("```kv"); at != std::string::npos; at = readme.find("```kv", at + 1)) {
    const auto lineEnd = readme.find('\n', at);
    const auto end = readme.find("```\n", lineEnd);
    if (lineEnd == std::string::npos || end == std::string::npos) break;
    const std::string info = readme.substr(at + 5, lineEnd - at - 5);
    examples.push_back({readme.substr(lineEnd + 1, end - lineEnd - 1), info == " refused"});
  }
  return examples;
}

TEST_F(LibraryBuild, ReadmeDefinitionExamplesBuildOrAreRefused) {
  const auto examples = readmeExamples();
  std::size_t accepted = 0;
  for (const auto& example : examples) accepted += example.refused ? 0 : 1;
  ASSERT_GE(accepted, 6u) << "the README's ```kv blocks were not found";
  ASSERT_GE(examples.size() - accepted, 2u) << "the README's ```kv refused blocks were not found";
  const std::string buildClean = testing::kSupportDir + "/build_clean.sh";
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const auto& example = examples[i];
    testing::writeFile(dir / "example.kv", example.text);
    std::filesystem::remove_all(dir / "lib");
    const auto r = testing::runKelvarn({"-o", "lib", "example.kv"}, dir);
    if (example.refused) {
      EXPECT_EQ(r.status, 1) << example.text << r.out;
      EXPECT_TRUE(std::regex_search(r.out, std::regex("^\"example.kv\" \\(line [0-9]+, column [0-9]+\\): ")))
          << example.text << r.out;
      continue;
    }
    ASSERT_EQ(r.status, 0) << example.text << r.out << r.err;
    const char* build = i % 2 ? "clang c99" : "gcc c11";
    const auto made = testing::shell("sh " + testing::shellQuote(buildClean) + " lib " + build, dir);
    EXPECT_EQ(made.status, 0) << example.text << build << "\n" << made.out;
  }
}

}  // namespace
}  // namespace kelvarn
