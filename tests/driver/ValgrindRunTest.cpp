// kelvarn under valgrind: the program runs as started, threads and all,
// writes its library, and valgrind finds nothing to report.
#include <gtest/gtest.h>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;

TEST(ValgrindRun, WritesTheLibraryWithNothingToReport) {
  // The shell's command -v exits nonzero when valgrind is not on the path, so the test skips
  // rather than fails.
  if (testing::runCommand("command -v valgrind", fs::current_path()).status != 0)
    GTEST_SKIP() << "no valgrind (scripts/deps.sh test installs it)";
  const auto dir = testing::freshDir("ValgrindRun");
  testing::writeFile(dir / "shapes.kv",
                     "Shape ::= \"circle\" int32 {r} | \"rect\" int32 {w} int32 {h} ;\n"
                     "Shapes ::= * Shape ;\n"
                     "Named ::= \"named\" string {name} Shapes {shapes} ;\n");
  // Valgrind's -q option limits its output to errors, --error-exitcode=99 turns any reported error
  // into a nonzero status, and the log file keeps reports apart from the program's output so that
  // it can be checked empty.
  const auto r = testing::runCommand("valgrind -q --error-exitcode=99 --log-file=valgrind.log " +
                                         testing::shellQuote(KELVARN_BINARY) + " -o out shapes.kv",
                                     dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testing::readFile(dir / "valgrind.log"), "");
  // A plain run into a second directory gives the reference files, and each one must equal the
  // file written under valgrind.
  const auto plain = testing::runKelvarn({"-o", "plain", "shapes.kv"}, dir);
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir / "plain")) {
    EXPECT_TRUE(testing::readFile(dir / "out" / e.path().filename()) == testing::readFile(e.path()))
        << e.path().filename();
    ++files;
  }
  // More than eight files shows that a whole library was compared.
  EXPECT_GT(files, std::size_t{8});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvarn
