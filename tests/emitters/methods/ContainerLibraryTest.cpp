// End to end: a library with containers of integers, strings and a tagged
// type, and tagged types with every kind of member, built with its own
// Makefile; its container operations and accessors are used through the
// headers by a C program, plainly and under the address and
// undefined-behaviour sanitizers. A second library holds a list of every
// integer type, printed and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/methods/e2e/";

using ContainerLibrary = testing::LibraryBuild;

TEST_F(ContainerLibrary, OperationsAndAccessorsWorkAndSurviveCollections) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "containers.kv"));

  // The type sources compile without warnings; every method takes the
  // context, which not every body needs.
  for (const char* source : {"Shape.c", "Shapes.c", "Counts.c", "Names.c", "Node.c", "Item.c"}) {
    auto r = shell(std::string("cc -std=c11 -Wall -Wextra -Wno-unused-parameter -Werror -c -o /dev/null lib/") + source,
                   dir);
    EXPECT_EQ(r.status, 0) << source << ":\n" << r.out;
  }

  expectPassesPlainAndSanitized(kE2eDir + "container_user.c", "container user: all checks passed");
}

// Lists of every integer width print their elements one blank apart and
// read back as equal lists: plainly, under the sanitizers, and built for 32
// bits (where int32 and uint32 are 4-byte longs) when this system can.
TEST_F(ContainerLibrary, IntegerListsReadBackAsPrinted) {
  const std::string program = kE2eDir + "int_lists_user.c";
  const std::string passed = "integer lists: all checks passed";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "int_lists.kv"));
  ASSERT_NO_FATAL_FAILURE(expectPassesPlainAndSanitized(program, passed));

  expectPasses32(program, passed, "-m32 -O -g");
}

// Every method that only reads takes NULL for the empty container or
// string. Plainly, under the sanitizers and built for 32 bits.
TEST_F(ContainerLibrary, NullIsTheEmptyValueToWhatOnlyReads) {
  const std::string program = kE2eDir + "null_reads_user.c";
  const std::string passed = "null reads: all checks passed";
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep_null.kv"));
  ASSERT_NO_FATAL_FAILURE(expectPassesPlainAndSanitized(program, passed));

  expectPasses32(program, passed);
}

// A value that holds itself, shown, encoded or compared beside a million
// other objects, is reported about as fast as a tree of as many objects is
// walked, and also where the address space is nearly full. Plainly and
// under the sanitizers (which leave the address space unlimited).
TEST_F(ContainerLibrary, ValuesHoldingThemselvesAreFoundWhateverTheContextHolds) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep_null.kv"));
  expectPassesPlainAndSanitized(kE2eDir + "holds_itself_user.c", "holds itself: all checks passed");
}

// Misuse (NULL where a function needs a value, a callback or a context, an
// object of another alternative) stops the program with a message naming
// the function, in every build: the library and the program built by gcc
// and by clang, plainly and with -DNDEBUG.
TEST_F(ContainerLibrary, MisuseStopsNamingTheFunctionInEveryBuild) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "deep_null.kv"));
  std::vector<std::string> compilers{"cc"};
  if (shell("command -v clang", dir).status == 0) compilers.push_back("clang");
  for (const std::string& compiler : compilers) {
    for (const std::string ndebug : {"", "-DNDEBUG"}) {
      const std::string build = compiler + " " + ndebug;
      auto made = shell("make -C lib clean && make -C lib CC=" + compiler +
                            " CFLAGS='-Wall -W -Wno-unused -Werror -O -g " + ndebug + "'",
                        dir);
      ASSERT_EQ(made.status, 0) << build << "\n" << made.out;
      auto linked = shell(compiler + " -std=c11 -Wall -Wextra -Werror " + ndebug + " -I lib -I " +
                              testing::shellQuote(testing::kSupportDir) + " -o user " +
                              testing::shellQuote(kE2eDir + "misuse_user.c") + " lib/generated.a",
                          dir);
      ASSERT_EQ(linked.status, 0) << build << "\n" << linked.out;
      auto run = shell("./user", dir);
      EXPECT_EQ(run.status, 0) << build << "\n" << run.out;
      EXPECT_NE(run.out.find("misuse: all checks passed"), std::string::npos) << build << "\n" << run.out;
    }
  }
}

}  // namespace
}  // namespace kelvarn
