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

class ContainerLibrary : public testing::LibraryBuild {
 protected:
  // True when the built library defines the function.
  bool defines(const std::string& function) {
    auto r = shell("nm -g --defined-only lib/generated.a", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output.find(" T " + function + "\n") != std::string::npos;
  }
  // The string type's TLV functions call the integer codecs; a library
  // generated before those exist gets the stand-ins of the declaration tests.
  std::string extraSources() override {
    return defines("uint32_tlvencode")
               ? ""
               : testing::shellQuote(std::string(KELVARN_SOURCE_DIR) + "/tests/declarations/e2e/codec_stand_in.c");
  }
};

TEST_F(ContainerLibrary, OperationsAndAccessorsWorkAndSurviveCollections) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "containers.kv"));
  ASSERT_NO_FATAL_FAILURE(make());
  // add calls the container's constructor, and the program makes its
  // objects with the constructors.
  if (!defines("Counts_new")) GTEST_SKIP() << "the library has no constructors yet";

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
