// Tests of the command line: option forms, errors and the usage text.
#include <gtest/gtest.h>

#include "driver/CommandLine.hpp"

namespace kelvarn {
namespace {

// One row of the option-forms table: the arguments given, and the flags, output directory and file
// names the parse must yield for them.
struct Expect {
  std::vector<std::string> args;
  bool debug, version, weak, force;
  // Empty when no output directory is given; "--outputdir=" yields a present but empty string
  // instead.
  std::optional<std::string> dir;
  std::vector<std::string> files;
};

TEST(CommandLine, OptionFormsAndFileNames) {
  // Rows cover prefixes of long names ("--deb"), bundled short flags ("-dwf"), a bundled "-o"
  // taking the next argument ("-do X"), the last "-o" winning ("two"), "--" turning later options
  // into file names, and a lone "-" as file or directory.
  const Expect cases[] = {
      {{"a.kv"}, false, false, false, false, std::nullopt, {"a.kv"}},
      {{"-d", "a", "-w", "b", "-f"}, true, false, true, true, std::nullopt, {"a", "b"}},
      {{"a", "-oOUT", "b"}, false, false, false, false, "OUT", {"a", "b"}},
      {{"-o", "OUT", "a"}, false, false, false, false, "OUT", {"a"}},
      {{"--outputdir=OUT", "a"}, false, false, false, false, "OUT", {"a"}},
      {{"--outputdir", "OUT", "a"}, false, false, false, false, "OUT", {"a"}},
      {{"--out", "OUT", "--deb", "--w", "--forc", "--vers"}, true, true, true, true, "OUT", {}},
      {{"-o", "one", "-o", "two"}, false, false, false, false, "two", {}},
      {{"-dwf"}, true, false, true, true, std::nullopt, {}},
      {{"-do", "X"}, true, false, false, false, "X", {}},
      {{"-d", "--", "-w", "--force"}, true, false, false, false, std::nullopt, {"-w", "--force"}},
      {{"-", "-o", "-"}, false, false, false, false, "-", {"-"}},
      {{"--outputdir="}, false, false, false, false, "", {}},
  };
  for (const auto& c : cases) {
    const auto cl = parseCommandLines(c.args);
    // Printing the arguments lets each failed expectation name its row.
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_TRUE(cl.errors.empty()) << where;
    EXPECT_EQ(cl.options.optDebug, c.debug) << where;
    EXPECT_EQ(cl.options.optVersion, c.version) << where;
    EXPECT_EQ(cl.options.optWeakNaming, c.weak) << where;
    EXPECT_EQ(cl.options.optForce, c.force) << where;
    EXPECT_EQ(cl.options.optOutputDir, c.dir) << where;
    EXPECT_EQ(cl.files, c.files) << where;
  }
}

TEST(CommandLine, Errors) {
  // Each row pairs arguments with every message expected, in order; the last row shows that
  // parsing goes on past a bad option and reports each one.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"-x", "a"}, {"unrecognized option `-x'\n"}},
      {{"--bogus"}, {"unrecognized option `--bogus'\n"}},
      {{"a", "-o"}, {"option `-o' requires an argument DIR\n"}},
      {{"--outputdir"}, {"option `--outputdir' requires an argument DIR\n"}},
      {{"--debug=yes"}, {"option `--debug' doesn't allow an argument\n"}},
      {{"-q", "--nope"}, {"unrecognized option `-q'\n", "unrecognized option `--nope'\n"}},
  };
  for (const auto& [args, errors] : cases) EXPECT_EQ(parseCommandLines(args).errors, errors);
}

TEST(CommandLine, UsageText) {
  // The argument is the program name shown on the second line.
  EXPECT_EQ(usage("kv"),
            "usage:\n"
            "kv [options] <input file name>\n"
            "  -d      --debug          debugging mode\n"
            "  -v      --version        show version number\n"
            "  -o DIR  --outputdir=DIR  output directory\n"
            "  -w      --weak           use __attribute__((weak)) & name shifting\n"
            "  -f      --force          force output when output directory is not empty\n");
}

}  // namespace
}  // namespace kelvarn
