// End to end: a library with containers of integers, strings and a tagged
// type, and tagged types with every kind of member, built with its own
// Makefile; its container operations and accessors are used through the
// headers by a C program, plainly and under the address and
// undefined-behaviour sanitizers. A second library holds a list of every
// integer type, printed and read back.
#include <gtest/gtest.h>

#include <string>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/methods_cont/e2e/";

class ContainerLibrary : public testing::LibraryBuild {
 protected:
  // Builds the library with its own flags and then with the sanitizers, and
  // runs `program` against each build: it must end well and print `passed`.
  void runPlainAndSanitized(const std::string& program, const std::string& passed) {
    for (const char* cflags : {"", kSanitizeFlags}) {
      ASSERT_NO_FATAL_FAILURE(make(cflags));
      auto run = linkAndRun(program, cflags);
      EXPECT_EQ(run.status, 0) << cflags << "\n" << run.output;
      EXPECT_NE(run.output.find(passed), std::string::npos) << cflags << "\n" << run.output;
    }
  }
};

TEST_F(ContainerLibrary, OperationsAndAccessorsWorkAndSurviveCollections) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "containers.kv"));

  // The type sources compile without warnings; every method takes the
  // context, which not every body needs.
  for (const char* source : {"Shape.c", "Shapes.c", "Counts.c", "Names.c", "Node.c", "Item.c"}) {
    auto r = shell(std::string("cc -std=c11 -Wall -Wextra -Wno-unused-parameter -Werror -c -o /dev/null lib/") + source,
                   dir);
    EXPECT_EQ(r.status, 0) << source << ":\n" << r.output;
  }

  runPlainAndSanitized(kE2eDir + "container_user.c", "container user: all checks passed");
}

// Lists of every integer width print their elements one blank apart and
// read back as equal lists: plainly, under the sanitizers, and built for 32
// bits (where int32 and uint32 are 4-byte longs) when this system can.
TEST_F(ContainerLibrary, IntegerListsReadBackAsPrinted) {
  const std::string program = kE2eDir + "int_lists_user.c";
  const std::string passed = "integer lists: all checks passed";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "int_lists.kv"));
  runPlainAndSanitized(program, passed);

  if (shell("printf 'int main(void){return 0;}' > m32.c && cc -m32 -o m32 m32.c", dir).status != 0)
    GTEST_SKIP() << "no 32-bit C toolchain";
  ASSERT_NO_FATAL_FAILURE(make("-m32 -O -g"));
  auto built = shell("cc -m32 -std=c11 -Wall -Wextra -Werror -I lib -I " + testing::shellQuote(testing::kSupportDir) +
                         " -o user32 " + testing::shellQuote(program) + " lib/generated.a",
                     dir);
  ASSERT_EQ(built.status, 0) << built.output;
  auto run32 =
      shell("sh " + testing::shellQuote(std::string(KELVARN_SOURCE_DIR) + "/tests/memory/run_or_skip.sh") + " ./user32",
            dir);
  if (run32.status == 77) GTEST_SKIP() << run32.output;
  EXPECT_EQ(run32.status, 0) << run32.output;
  EXPECT_NE(run32.output.find(passed), std::string::npos) << run32.output;
}

}  // namespace
}  // namespace kelvarn
