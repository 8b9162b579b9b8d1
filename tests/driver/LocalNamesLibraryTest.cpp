// Tagged types named like the generated code's own locals, parameters and
// tables (every name of the feature rows that the check accepts as a type
// name: `x`, `cx`, `field`, `length`, `head`, `total`, ...): the library of
// all of them builds with gcc and clang, warnings as errors, and a value of
// each type reads, prints, encodes and decodes back equal.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Features.hpp"
#include "driver/NameTables.hpp"
#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using testing::LibraryBuild;
using testing::shell;

std::vector<std::string> acceptedFeatureNames() {
  std::set<std::string> names;
  for (const Feature& f : features())
    for (const std::string_view n : f.names)
      if (badTypeName(std::string(n)).empty()) names.insert(std::string(n));
  return {names.begin(), names.end()};
}

// Type i: "a<i>" an integer, or "b<i>" a value of its own type.
std::string definitions(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i);
    text += names[i] + " ::= \"a" + n + "\" int32 | \"b" + n + "\" " + names[i] + " ;\n";
  }
  return text;
}

// Reads "b<i> b<i> a<i> <i>" as each type, prints it, reads the text back,
// encodes and decodes it: each must be equal to the first.
std::string program(const std::vector<std::string>& names) {
  std::string text = "#include <stdio.h>\n#include \"GCfunc.h\"\n#include \"QLstring.h\"\n";
  for (const std::string& n : names) text += "#include \"" + n + ".h\"\n";
  text +=
      "static int failures;\n"
      "#define CHECK(c) do { if (!(c)) { failures++; printf(\"line %d: %s\\n\", __LINE__, #c); } } while (0)\n"
      "int main(void)\n{\n"
      "\tstruct GC_context *ctx = GC_CONTEXT_NEW();\n"
      "\tchar text[256];\n"
      "\tunsigned int length;\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& t = names[i];
    const std::string n = std::to_string(i);
    text += "\t{\n\t\tunion " + t + " *v = NULL, *shown = NULL, *decoded = NULL;\n" + "\t\tCHECK(" + t +
            "_read(ctx, \"b" + n + " b" + n + " a" + n + " " + n + "\", &v, NULL) == NULL);\n" +
            "\t\tQLstring_to_cstring(ctx, " + t + "_show(ctx, v), text, (SSIZE_T)sizeof text);\n" + "\t\tCHECK(" + t +
            "_read(ctx, text, &shown, NULL) == NULL && " + t + "_isequal(ctx, v, shown));\n" +
            "\t\tQLstring_to_cstring(ctx, " + t + "_tlvencode(ctx, v, &length), text, (SSIZE_T)sizeof text);\n" +
            "\t\tCHECK(" + t + "_tlvdecode(ctx, text, &decoded) == length && " + t + "_isequal(ctx, v, decoded));\n" +
            "\t}\n";
  }
  return text + "\tprintf(\"%d types, %d failures\\n\", " + std::to_string(names.size()) +
         ", failures);\n\treturn failures != 0;\n}\n";
}

TEST_F(LibraryBuild, TypesNamedLikeTheGeneratedCodesLocalsBuildAndRoundTrip) {
  const std::vector<std::string> names = acceptedFeatureNames();
  for (const char* local : {"x", "cx", "field", "length", "head", "total", "tail", "l"})
    EXPECT_TRUE(std::count(names.begin(), names.end(), local)) << local << " is refused as a type name";
  testing::writeFile(dir / "d.kv", definitions(names));
  testing::writeFile(dir / "user.c", program(names));
  ASSERT_NO_FATAL_FAILURE(generate("d.kv"));
  const std::string passed = std::to_string(names.size()) + " types, 0 failures";
  for (const char* compiler : {"gcc", "clang"}) {
    const std::string flags = "-O1 -Wall -Wextra -Werror";
    auto built = shell(std::string("make -C lib clean && make -C lib CC=") + compiler + " CFLAGS='" + flags + "'", dir);
    ASSERT_EQ(built.status, 0) << compiler << ":\n" << built.out;
    auto linked = shell(std::string(compiler) + " " + flags + " -I lib -o user user.c lib/generated.a", dir);
    ASSERT_EQ(linked.status, 0) << compiler << ":\n" << linked.out;
    auto run = shell("./user", dir);
    EXPECT_EQ(run.status, 0) << compiler << ":\n" << run.out;
    EXPECT_NE(run.out.find(passed), std::string::npos) << compiler << ":\n" << run.out;
  }
}

}  // namespace
}  // namespace kelvarn
