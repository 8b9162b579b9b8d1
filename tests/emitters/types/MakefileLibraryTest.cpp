// The generated Makefile names, for every object, every generated header
// that its source includes, directly or through other headers: the same
// headers as the C compiler's own listing (cc -MM), for every definition
// file of the repository and a generated one. So a library regenerated into
// its folder, where kelvarn keeps the time stamps of unchanged files, is
// rebuilt by make in exactly the objects whose headers changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::LibraryBuild;
using testing::shell;
using testing::shellQuote;

// Object -> the headers it depends on, from make-style lines "X.o: X.c a.h
// b.h \" (continued by a backslash); the sources are left out.
using Dependencies = std::map<std::string, std::set<std::string>>;

Dependencies parseDependencies(const std::string& text) {
  std::string joined;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    joined += line + (continued ? " " : "\n");
  }
  Dependencies out;
  std::istringstream lines(joined);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(".o:");
    if (colon == std::string::npos || line.find(' ') < colon) continue;
    auto& headers = out[line.substr(0, colon + 2)];
    std::istringstream words(line.substr(colon + 3));
    for (std::string w; words >> w;)
      if (w.ends_with(".h")) headers.insert(w);
  }
  return out;
}

class MakefileDependencies : public LibraryBuild {
 protected:
  // What cc -MM lists for every source of dir/lib.
  Dependencies compilerListing() {
    auto r = shell("cc -MM *.c", dir / "lib");
    EXPECT_EQ(r.status, 0) << r.out;
    return parseDependencies(r.out);
  }

  // What the generated Makefile of dir/lib names.
  Dependencies makefileListing() {
    std::ifstream in(dir / "lib" / "Makefile");
    return parseDependencies(std::string(std::istreambuf_iterator<char>(in), {}));
  }
};

// Every definition file of the repository (outside build folders).
std::vector<std::string> repositoryDefinitions() {
  std::vector<std::string> out;
  const std::filesystem::path root(KELVARN_SOURCE_DIR);
  for (const char* folder : {"examples", "tests", "bench", "fuzz"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
      if (entry.path().extension() == ".kv") out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(MakefileDependencies, EveryObjectNamesTheHeadersTheCompilerLists) {
  const auto generated =
      shell("python3 " + shellQuote(std::string(KELVARN_SOURCE_DIR) + "/bench/compiler/gen_types.py") + " 40 gen", dir);
  ASSERT_EQ(generated.status, 0) << generated.out;
  std::vector<std::string> files = repositoryDefinitions();
  ASSERT_GT(files.size(), 20u);
  files.push_back((dir / "gen" / "types.def").string());
  for (const std::string& file : files) {
    std::filesystem::remove_all(dir / "lib");
    ASSERT_NO_FATAL_FAILURE(generate(file));
    const Dependencies compiler = compilerListing();
    const Dependencies makefile = makefileListing();
    ASSERT_FALSE(compiler.empty()) << file;
    for (const auto& [object, headers] : compiler) {
      const auto found = makefile.find(object);
      ASSERT_NE(found, makefile.end()) << file << ": no line for " << object;
      EXPECT_EQ(found->second, headers) << file << ": " << object;
    }
    EXPECT_EQ(makefile.size(), compiler.size()) << file;
  }
}

// After the library is built, a header is changed and the library
// regenerated into its folder, which writes back that header alone: make
// rebuilds exactly the objects whose sources include it (as cc -MM lists
// them), for the shared headers and a type's.
TEST_F(MakefileDependencies, ARegenerationRebuildsExactlyTheObjectsOfAChangedHeader) {
  const std::string definitions = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/text/e2e/rich.kv";
  ASSERT_NO_FATAL_FAILURE(generate(definitions));
  ASSERT_NO_FATAL_FAILURE(make("-O0"));
  const Dependencies compiler = compilerListing();
  for (const char* header : {"00PrimInt.h", "00EnumTags.h", "QLstring.h", "GCengine.h", "GCapi.h", "Node.h", "D.h"}) {
    auto edited = shell("echo '/* changed */' >> lib/" + std::string(header), dir);
    ASSERT_EQ(edited.status, 0) << edited.out;
    auto regenerated = testing::runKelvarn({"-f", "-o", "lib", definitions}, dir);
    ASSERT_EQ(regenerated.status, 0) << regenerated.out << regenerated.err;
    auto rebuilt = shell("make -C lib CFLAGS=-O0", dir);
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.out;
    std::set<std::string> compiled;
    std::istringstream words(rebuilt.out);
    for (std::string w, previous; words >> w; previous = w)
      if (previous == "-o" && w.ends_with(".o")) compiled.insert(w);
    std::set<std::string> expected;
    for (const auto& [object, headers] : compiler)
      if (headers.count(header)) expected.insert(object);
    EXPECT_FALSE(expected.empty()) << header;
    EXPECT_EQ(compiled, expected) << header << "\n" << rebuilt.out;
  }
}

}  // namespace
}  // namespace kelvarn
