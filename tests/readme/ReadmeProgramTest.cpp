// The README's program for users of the generated library is built and run
// from the README's own text, against the library of the example
// definitions, so the two cannot drift apart; the text is the example
// program that scripts/example.sh builds and runs, byte for byte.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::LibraryBuild;
using testing::readFile;
using testing::shell;
using testing::writeFile;

const std::string kSource = KELVARN_SOURCE_DIR;

// The fenced C block of the README that begins with the program's name.
std::string readmeProgram() {
  const std::string readme = readFile(kSource + "/README.md");
  const std::string open = "```c\n/* shapes_user.c";
  const auto start = readme.find(open);
  if (start == std::string::npos) return "";
  const auto body = start + 5;
  const auto end = readme.find("```\n", body);
  return end == std::string::npos ? "" : readme.substr(body, end - body);
}

TEST_F(LibraryBuild, ReadmeProgramCompilesAndRunsAsShown) {
  const std::string program = readmeProgram();
  ASSERT_FALSE(program.empty()) << "no ```c block starting with /* shapes_user.c in README.md";
  EXPECT_EQ(program, readFile(kSource + "/examples/shapes_user.c"))
      << "the README's program differs from examples/shapes_user.c";
  writeFile(dir / "shapes_user.c", program);
  ASSERT_NO_FATAL_FAILURE(generate(kSource + "/examples/shapes.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  for (const char* standard : {"-std=c99", "-std=c11"}) {
    auto built = shell(
        std::string("cc ") + standard + " -Wall -Wextra -Werror -I lib -o user shapes_user.c lib/generated.a", dir);
    ASSERT_EQ(built.status, 0) << standard << ":\n" << built.out;
    auto run = shell("./user", dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"rect 3 4 \" reads back equal"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("decode back to rect 3 4"), std::string::npos) << run.out;
  }
  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun((dir / "shapes_user.c").string(), kSanitizeFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.out;
  EXPECT_NE(sanitized.out.find("decode back to rect 3 4"), std::string::npos) << sanitized.out;
}

}  // namespace
}  // namespace kelvarn
