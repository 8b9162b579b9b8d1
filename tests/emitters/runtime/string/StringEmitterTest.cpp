// The string type's generated files: the order of their parts, and the fixed
// texts first in them.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/emitters/runtime/string/StringFiles.hpp"

extern const std::string_view kelvarn_text_QLstring_c;
extern const std::string_view kelvarn_text_QLstring_h;

namespace kelvarn::stringtest {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StringEmitters, NeighbourPartsInterleaveAtTheirPriorities) {
  std::vector<std::string> keys;
  for (const auto& p : stringFileParts()) keys.push_back(p.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"(\"QLstring.h\",1,\"\")", "(\"QLstring.h\",2,\"struct GC_context\")",
                                            "(\"QLstring.h\",99999999,\"\")", "(\"QLstring.c\",1,\"\")",
                                            "(\"QLstring.c\",2,\"include string\")",
                                            "(\"QLstring.c\",10,\"include 00EnumTags\")"}));
}

// Each file begins with its fixed text, the real file (which the golden
// library case and the fixed files' test compare byte for byte); the header
// includes nothing, so that it compiles as the only file of a unit.
TEST(StringEmitters, FixedTextsAreFirstAndStandAlone) {
  const auto files = stringFiles();
  for (const auto& [name, text] : files) {
    EXPECT_EQ(text.find('\t'), std::string::npos) << name;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << name;
  }
  EXPECT_TRUE(files.at("QLstring.h").starts_with(kelvarn_text_QLstring_h));
  EXPECT_TRUE(files.at("QLstring.c").starts_with(kelvarn_text_QLstring_c));
  for (const auto& line : linesOf(files.at("QLstring.h"))) EXPECT_FALSE(line.starts_with("#include")) << line;
}

}  // namespace
}  // namespace kelvarn::stringtest
