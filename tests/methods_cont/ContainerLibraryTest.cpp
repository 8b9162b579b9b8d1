// End to end: a library with containers of integers, strings and a tagged
// type, and tagged types with every kind of member, built with its own
// Makefile; its container operations and accessors are used through the
// headers by a C program, plainly and under the address and
// undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include <string>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::kSanitizeFlags;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/methods_cont/e2e/";

using ContainerLibrary = testing::LibraryBuild;

TEST_F(ContainerLibrary, OperationsAndAccessorsWorkAndSurviveCollections) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "containers.kv"));
  ASSERT_NO_FATAL_FAILURE(make());

  // The type sources compile without warnings; every method takes the
  // context, which not every body needs.
  for (const char* source : {"Shape.c", "Shapes.c", "Counts.c", "Names.c", "Node.c", "Item.c"}) {
    auto r = shell(std::string("cc -std=c11 -Wall -Wextra -Wno-unused-parameter -Werror -c -o /dev/null lib/") + source,
                   dir);
    EXPECT_EQ(r.status, 0) << source << ":\n" << r.output;
  }

  auto run = linkAndRun(kE2eDir + "container_user.c", "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("container user: all checks passed"), std::string::npos) << run.output;

  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun(kE2eDir + "container_user.c", kSanitizeFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.output;
  EXPECT_NE(sanitized.output.find("container user: all checks passed"), std::string::npos) << sanitized.output;
}

}  // namespace
}  // namespace kelvarn
