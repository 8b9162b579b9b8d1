// End to end: absent values encode to the records that stand for them, the
// appending encoders and printers nest without walking what they wrote, and
// a record that no length word can describe ends the process instead of
// being written with a wrapped length; plainly, under the address and
// undefined-behaviour sanitizers, and as a 32-bit build.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::LibraryBuild;
using testing::shell;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/tlv/e2e/";
const std::string kPassed = "encode user: all checks passed";

TEST_F(LibraryBuild, AbsentValuesEncodeAndRecordsNestAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "encode.kv"));
  expectPassesPlainAndSanitized(kE2eDir + "encode_user.c", kPassed);
}

TEST_F(LibraryBuild, AbsentValuesEncodeInThirtyTwoBitBuilds) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "encode.kv"));
  expectPasses32(kE2eDir + "encode_user.c", kPassed);
}

// Under weak naming the program replaces the body of the encoder that
// appends a Pair (a plain function, which the library calls through its
// body) and the step that writes a Nest (in the walk) with
// ones that report a huge count: the container's length word takes 4 +
// count up to 0xFFFFFFFF and aborts one byte past it.
TEST_F(LibraryBuild, LengthPastFourGibAborts) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "encode.kv", {"-w"}));
  ASSERT_NO_FATAL_FAILURE(make());
  auto built = link(kE2eDir + "length_override.c", "", "override");
  ASSERT_EQ(built.status, 0) << built.out;

  for (const std::string element : {"pair", "nest"}) {
    auto fits = shell("./override FFFFFFFB " + element, dir);
    EXPECT_EQ(fits.status, 0) << element << ": " << fits.out;
    EXPECT_EQ(fits.out, "FF FF FF FF count FFFFFFFF\n") << element;

    // abort() shows as status 134 through the shell; no length word is
    // printed.
    auto past = shell("./override FFFFFFFC " + element, dir);
    EXPECT_EQ(past.status, 134) << element << ": " << past.out;
    EXPECT_EQ(past.out.find("count"), std::string::npos) << element << ": " << past.out;
  }
}

}  // namespace
}  // namespace kelvarn
