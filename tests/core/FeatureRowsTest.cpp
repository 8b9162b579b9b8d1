// The feature rows against what is derived from them and what must agree
// with them: the methods, the emitter table, the emitters' files, the fixed
// texts and the README's list of the generated methods.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/Features.hpp"
#include "driver/EmitterTable.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

const std::filesystem::path kSource = KELVARN_SOURCE_DIR;

// "new", "addlist": a method as the README and a method list spell it.
std::string bareName(TMethodName m) { return methodName(m).substr(2); }

TEST(FeatureRows, EveryMethodBelongsToOneFeature) {
  std::set<std::string> seen;
  for (const Feature& feature : features())
    for (const TMethodName m : feature.methods) EXPECT_TRUE(seen.insert(methodName(m)).second) << methodName(m);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMethodCount));
}

TEST(FeatureRows, EmitterTableHasEveryWrittenFeatureInRowOrder) {
  std::vector<std::string_view> written;
  for (const Feature& feature : features())
    if (feature.kind != FeatureKind::listed) written.push_back(feature.emitter);
  ASSERT_EQ(emitters().size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Emitter& emitter = emitters()[i];
    EXPECT_EQ(emitter.name, written[i]);
    EXPECT_NE(emitter.writeFixedFiles == nullptr, emitter.writeType == nullptr) << emitter.name;
  }
}

TEST(FeatureRows, EmitterFilesAndPiecesExist) {
  for (const Feature& feature : features()) {
    if (feature.kind != FeatureKind::listed) {
      const auto file = kSource / "emitters" / groupName(feature.group) / ("Emit" + std::string(feature.emitter));
      EXPECT_TRUE(std::filesystem::exists(file.string() + ".cpp")) << file;
      EXPECT_TRUE(std::filesystem::exists(file.string() + ".hpp")) << file;
    }
    for (const std::string_view piece : feature.pieces)
      EXPECT_TRUE(std::filesystem::exists(kSource / "emitters" / "runtime" / piece))
          << feature.emitter << ": " << piece;
  }
}

// The list under "## The generated library" up to its first paragraph
// after the list.
std::string readmeMethodList() {
  const std::string readme = testing::readFile(kSource / "README.md");
  const std::size_t section = readme.find("\n## The generated library\n");
  const std::size_t list = readme.find("\n- ", section);
  const std::size_t end = readme.find("\n\n", list + 1);
  EXPECT_NE(section, std::string::npos);
  EXPECT_NE(list, std::string::npos);
  return readme.substr(list, end - list);
}

TEST(FeatureRows, ReadmeListsTheGeneratedMethods) {
  const std::string list = readmeMethodList();
  std::set<std::string> generated;
  for (const Feature& feature : features())
    if (feature.kind == FeatureKind::perType && feature.group != FeatureGroup::build)
      for (const TMethodName m : feature.methods) generated.insert(bareName(m));
  // A word in backquotes is a method unless it is only a parameter of a
  // call shown in the list (`tail` of `X_show_append(cx, tail, x)`).
  std::set<std::string> parameters;
  const std::regex call("`[A-Za-z_]+\\(([^)`]*)\\)`");
  const std::regex parameter("[a-z]+");
  for (auto c = std::sregex_iterator(list.begin(), list.end(), call); c != std::sregex_iterator(); ++c) {
    const std::string args = (*c)[1];
    for (auto p = std::sregex_iterator(args.begin(), args.end(), parameter); p != std::sregex_iterator(); ++p)
      parameters.insert(p->str());
  }
  std::set<std::string> listed;
  const std::regex word("`([a-z]+)`");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), word); it != std::sregex_iterator(); ++it)
    if (!parameters.count((*it)[1]) || generated.count((*it)[1])) listed.insert((*it)[1]);
  EXPECT_EQ(listed, generated);
}

}  // namespace
}  // namespace kelvarn
