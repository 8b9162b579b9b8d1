// End to end: compile a definition file with every kind of field into a
// library directory, build it with its Makefile and the system C compiler,
// and link and run a program that uses the generated declarations, the
// collector callbacks and tables, and GC_CONTEXT_NEW(); once plainly and once
// with the address and undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
using testing::kSanitizeFlags;
using testing::readFile;
using testing::shell;
using testing::writeFile;

const std::string kE2eDir = std::string(KELVARN_SOURCE_DIR) + "/tests/emitters/types/e2e/";
using testing::LibraryBuild;

TEST_F(LibraryBuild, EveryKindOfFieldBuildsLinksAndSurvivesCollections) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "everything.kv"));
  ASSERT_NO_FATAL_FAILURE(make());

  // The declarations, callbacks and tables compile warning-free on their own
  // (every method takes the engine context, which not every body uses).
  for (const char* source : {"Expr.c", "Exprs.c", "Names.c", "Counts.c", "Wide.c", "GCfunc.c"}) {
    auto r = shell(std::string("cc -std=c11 -Wall -Wextra -Wno-unused-parameter -Werror -c -o /dev/null lib/") + source,
                   dir);
    EXPECT_EQ(r.status, 0) << source << ":\n" << r.out;
  }

  // The program includes type sources, whose methods do not all use `cx`.
  const std::string kUserFlags = " -Wno-unused-parameter";
  auto run = linkAndRun(kE2eDir + "library_user.c", kUserFlags);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("library user: all checks passed"), std::string::npos) << run.out;

  ASSERT_NO_FATAL_FAILURE(make(kSanitizeFlags));
  auto sanitized = linkAndRun(kE2eDir + "library_user.c", kSanitizeFlags + kUserFlags);
  EXPECT_EQ(sanitized.status, 0) << sanitized.out;
  EXPECT_NE(sanitized.out.find("library user: all checks passed"), std::string::npos) << sanitized.out;
}

// Every generated header compiles as the first and only include of a C file,
// under C99 and C11, also when the program has defined _GNU_SOURCE itself
// (with the value the command line gives it). The headers a user includes
// declare the user's functions only (of the reader's, the count of a
// read's work): the walks, the reader's machine and the functions the
// library's files call of each other stand in 00Library.h.
TEST_F(LibraryBuild, EveryHeaderCompilesAsTheFirstAndOnlyInclude) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "everything.kv"));
  int headers = 0;
  for (const auto& entry : fs::directory_iterator(dir / "lib")) {
    if (entry.path().extension() != ".h") continue;
    ++headers;
    const std::string header = entry.path().filename().string();
    if (header != "00Library.h") {
      const std::string text = readFile(entry.path());
      for (const char* machinery :
           {"_step(", "_direct(", "TLV_encode", "TLV_decode_run", "textread_lr", "struct textread", "GC_walk"})
        EXPECT_EQ(text.find(machinery), std::string::npos) << header << " declares " << machinery;
    }
    writeFile(dir / "alone.c", "#include \"" + header + "\"\nint main(void) { return 0; }\n");
    for (const char* flags : {"-std=c99", "-std=c11", "-std=c11 -D_GNU_SOURCE"}) {
      auto r =
          shell(std::string("cc ") + flags + " -Wall -Wextra -Wpedantic -Werror -I lib -c -o /dev/null alone.c", dir);
      EXPECT_EQ(r.status, 0) << header << " " << flags << ":\n" << r.out;
    }
  }
  EXPECT_EQ(headers, 12);  // five types, 00PrimInt, 00EnumTags, 00Library, QLstring, GCengine, GCapi, GCfunc
}

// Unset string and container fields print and encode as empty values, read
// and decode back as such and compare equal to them; unset tagged fields
// encode and decode as NULL and equal only NULL. Plainly and sanitized.
TEST_F(LibraryBuild, UnsetFieldsSurviveTheTextAndTlvRoundTrips) {
  ASSERT_NO_FATAL_FAILURE(generate(kE2eDir + "everything.kv"));
  for (const char* flags : {"", kSanitizeFlags}) {
    ASSERT_NO_FATAL_FAILURE(make(flags));
    auto run = linkAndRun(kE2eDir + "unset_user.c", flags);
    EXPECT_EQ(run.status, 0) << flags << "\n" << run.out;
    EXPECT_EQ(run.out, "unset fields: all checks passed\n") << flags;
  }
}

// A definition file without tagged or container types still yields a library
// with its tag enumeration and collector tables, which builds and runs.
TEST_F(LibraryBuild, NoUserTypesStillBuildsALibrary) {
  writeFile(dir / "none.kv", "-- nothing but built-in types\n");
  ASSERT_NO_FATAL_FAILURE(generate("none.kv"));
  for (const char* name : {"00EnumTags.h", "GCfunc.c", "GCfunc.h", "Makefile"})
    EXPECT_TRUE(fs::exists(dir / "lib" / name));
  ASSERT_NO_FATAL_FAILURE(make());
  writeFile(dir / "user.c",
            "#include <stdio.h>\n"
            "#include \"GCfunc.h\"\n"
            "#include \"00EnumTags.h\"\n"
            "int main(void)\n"
            "{\n"
            "\tstruct GC_context *cx = GC_CONTEXT_NEW();\n"
            "\tstruct QLstring *s = QLstring_new_from_cstring(cx, \"kept\");\n"
            "\tif (GC_max_tagno != QLstring || GCcopyfuncs[QLstring] != GCcopyQLstring || GETTAG(s) != QLstring)\n"
            "\t\treturn 1;\n"
            "\tGC_do_minor(cx);\n"
            "\tGC_do_major(cx);\n"
            "\tputs(\"ok\");\n"
            "\treturn 0;\n"
            "}\n");
  auto run = linkAndRun((dir / "user.c").string(), kSanitizeFlags);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "ok\n");
}

}  // namespace
}  // namespace kelvarn
