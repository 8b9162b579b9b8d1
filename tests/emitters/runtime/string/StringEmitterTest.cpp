// The string type's generated files: part order, header API, source definitions, escape table.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/emitters/runtime/string/StringFiles.hpp"

namespace kelvarn::stringtest {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index of the first line equal to `line` at or after `from`, or -1.
long findLine(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<long>(i);
  return -1;
}

TEST(StringEmitters, NeighbourPartsInterleaveAtTheirPriorities) {
  std::vector<std::string> keys;
  for (const auto& p : stringFileParts()) keys.push_back(p.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"(\"QLstring.h\",1,\"\")", "(\"QLstring.h\",2,\"struct GC_context\")",
                                            "(\"QLstring.h\",99999999,\"\")", "(\"QLstring.c\",1,\"\")",
                                            "(\"QLstring.c\",2,\"include string\")",
                                            "(\"QLstring.c\",10,\"include 00EnumTags\")"}));
}

TEST(StringEmitters, FixedTextsAreFirstAndStandAlone) {
  const auto files = stringFiles();
  for (const auto& [name, text] : files) {
    EXPECT_EQ(text.find('\t'), std::string::npos) << name;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << name;
  }
  const auto h = linesOf(files.at("QLstring.h"));
  ASSERT_GE(h.size(), 6u);
  EXPECT_EQ(h[0], "#ifndef QLSTRING_H_INCLUDED");
  EXPECT_EQ(h[1], "#define QLSTRING_H_INCLUDED");
  EXPECT_EQ(h[2], "#ifndef SSIZE_T");
  EXPECT_EQ(h[3], "#define SSIZE_T long");
  EXPECT_EQ(h[4], "#endif");
  EXPECT_EQ(h.back(), "#endif /* !QLSTRING_H_INCLUDED */");
  // No #include in the header: it compiles as the only file of a unit.
  for (const auto& line : h) EXPECT_EQ(line.rfind("#include", 0), std::string::npos) << line;

  const auto c = linesOf(files.at("QLstring.c"));
  const std::vector<std::string> head = {
      "#include <assert.h>",         "#include <stdio.h>",
      "#include <stdlib.h>",         "#include <string.h>",
      "#include <sys/uio.h>",        "#include \"QLstring.h\"",
      "#include \"GCengine.h\"",     "#include \"00PrimInt.h\"",
      "#define QLSTRING_SIZE (128)", "#define QLSTRING_BUFF_SIZE (QLSTRING_SIZE - sizeof(void*) - sizeof(int))"};
  ASSERT_GE(c.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + static_cast<long>(head.size())), head);
  EXPECT_GE(findLine(c, "        return GC_alloc_young(cx, 1 /*QLstring*/, sizeof(struct QLstring));"), 0);
}

TEST(StringEmitters, HeaderDeclaresTheApiInOrder) {
  const auto h = linesOf(stringFiles().at("QLstring.h"));
  // The fixed header's declarations from its context declaration on; a
  // declaration split over two lines has its head line first.
  const std::vector<std::string> decls = {
      "struct GC_context;", "struct QLstring* QLstring_new(struct GC_context* cx);",
      "struct QLstring* QLstring_new_from_chararray(struct GC_context* cx, const char* buff, SSIZE_T bufflen);",
      "struct QLstring* QLstring_new_from_cstring(struct GC_context* cx, const char* buff);",
      "struct QLstring* QLstring_clone(struct GC_context* cx, const struct QLstring* src);",
      "SSIZE_T QLstring_length(struct GC_context* cx, const struct QLstring* qls);",
      "SSIZE_T QLstring_to_chararray(struct GC_context* cx, const struct QLstring* qls, char* buff, SSIZE_T bufflen);",
      "SSIZE_T QLstring_to_cstring(struct GC_context* cx, const struct QLstring* qls, char* buff, SSIZE_T bufflen);",
      "int QLstring_set_from_cstring(struct GC_context* cx, struct QLstring* qls, char* buff);",
      "struct QLstring* QLstring_add_QLstring(struct GC_context* cx, struct QLstring* lhs, struct QLstring* rhs);",
      "struct QLstring* QLstring_add_chararray(struct GC_context* cx, struct QLstring* lhs, const char* buff, "
      "SSIZE_T bufflen);",
      "struct QLstring* QLstring_add_cstring(struct GC_context* cx, struct QLstring* lhs, const char* buff);",
      "struct QLstring* QLstring_append_chararray(struct GC_context* cx, struct QLstring* tail, const char* buff, "
      "SSIZE_T bufflen);",
      "struct QLstring* QLstring_append_cstring(struct GC_context* cx, struct QLstring* tail, const char* buff);",
      "unsigned char* QLstring_append_room(struct GC_context* cx, struct QLstring** tail, int n);",
      "struct QLstring* QLstring_append_decimal(struct GC_context* cx, struct QLstring* tail, unsigned long long "
      "magnitude, int negative);",
      "SSIZE_T QLstring_write(struct GC_context* cx, const struct QLstring* qls, int startpos, int fd, SSIZE_T s);",
      "void GCcopyQLstring(struct GC_context *cx, void *p);", "void GCmarkQLstring(struct GC_context *cx, void *p);",
      "struct QLstring*", "QLstring_show(struct GC_context* cx, const struct QLstring* x);",
      "struct QLstring* QLstring_show_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x);",
      "struct QLstring* QLstring_tlvencode(struct GC_context* cx, const struct QLstring* x, unsigned int *);",
      "struct QLstring* QLstring_tlvencode_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* "
      "x, unsigned int *);",
      "unsigned int QLstring_tlvdecode(struct GC_context *cx, const char *str, struct QLstring **x);", "int",
      "QLstring_isequal(struct GC_context *cx, struct QLstring *str1, struct QLstring *str2);",
      // the parts of the per-type emitters, inside the guard
      "struct GC_context;", "#endif /* !QLSTRING_H_INCLUDED */"};
  const long first = findLine(h, decls.front());
  ASSERT_GE(first, 0);
  // Comment blocks between the declarations are left out.
  std::vector<std::string> declared;
  for (auto line = h.begin() + first; line != h.end(); ++line)
    if (!line->starts_with("/*") && !line->starts_with(" *")) declared.push_back(*line);
  EXPECT_EQ(declared, decls);
}

TEST(StringEmitters, SourceDefinesTheFunctionsInOrder) {
  const auto c = linesOf(stringFiles().at("QLstring.c"));
  // The line that names each definition, in file order.
  const std::vector<std::string> heads = {
      "QLstring_alloc(struct GC_context *cx)",
      "QLstring_new(struct GC_context* cx)",
      "QLstring_new_from_chararray(struct GC_context* cx, const char* buff, SSIZE_T bufflen)",
      "QLstring_new_from_cstring(struct GC_context* cx, const char* buff)",
      "QLstring_clone(struct GC_context* cx, const struct QLstring* src)",
      "QLstring_length(struct GC_context* cx __attribute__((unused)), const struct QLstring* qls)",
      "QLstring_to_chararray(struct GC_context* cx __attribute__((unused)),",
      "QLstring_to_cstring(struct GC_context* cx __attribute__((unused)),",
      "int QLstring_set_from_cstring(struct GC_context* cx, struct QLstring* qls, char* buff)",
      "QLstring_add_QLstring(struct GC_context* cx, struct QLstring* lhs, struct QLstring* rhs)",
      "QLstring_add_chararray(struct GC_context* cx, struct QLstring* lhs, const char* buff, SSIZE_T bufflen)",
      "QLstring_add_cstring(struct GC_context* cx, struct QLstring* lhs, const char* buff)",
      "QLstring_append_chararray(struct GC_context* cx, struct QLstring* tail, const char* buff, SSIZE_T bufflen)",
      "QLstring_append_cstring(struct GC_context* cx, struct QLstring* tail, const char* buff)",
      "QLstring_append_room(struct GC_context* cx, struct QLstring** tail, int n)",
      "QLstring_append_decimal(struct GC_context* cx, struct QLstring* tail, unsigned long long magnitude, int "
      "negative)",
      "QLstring_write(struct GC_context* cx __attribute__((unused)),",
      "QLstring_tlvencode_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x, unsigned int "
      "* "
      "length)",
      "QLstring_tlvencode(struct GC_context* cx, const struct QLstring* x, unsigned int * length)",
      "QLstring_tlvdecode(struct GC_context *cx, const char *str, struct QLstring **x)",
      "QLstring_show_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x)",
      "QLstring_show(struct GC_context* cx, const struct QLstring* x)",
      "QLstring_isequal(struct GC_context *cx __attribute__((unused)),",
      "void GCcopyQLstring(struct GC_context *cx, void *p)",
      "void GCmarkQLstring(struct GC_context *cx, void *p)"};
  long at = 0;
  for (const auto& head : heads) {
    const long found = findLine(c, head, static_cast<std::size_t>(at));
    ASSERT_GE(found, 0) << "missing or out of order: " << head;
    at = found + 1;
  }
  EXPECT_EQ(c[static_cast<std::size_t>(findLine(c, heads.front())) - 1], "static struct QLstring *");
  const long eq = findLine(c, heads[heads.size() - 3]);  // QLstring_isequal
  EXPECT_EQ(c[static_cast<std::size_t>(eq) + 1], "                 struct QLstring *str1, struct QLstring *str2)");
}

TEST(StringEmitters, EscapeTableHasItsHeadGroupsAndRows) {
  const auto c = linesOf(stringFiles().at("QLstring.c"));
  // The table stands in the appending printer, which QLstring_show calls.
  const long show =
      findLine(c, "QLstring_show_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x)");
  ASSERT_GE(show, 0);
  const auto at = [&c, show](long k) { return c[static_cast<std::size_t>(show + k)]; };
  EXPECT_EQ(at(1), "{");
  EXPECT_EQ(at(2), "#define CTBL_GEN(x) {sizeof(x)-1, (x)}");
  EXPECT_EQ(at(3), "        static struct {");
  EXPECT_EQ(at(4), "                int len;");
  EXPECT_EQ(at(5), "                char* ch;");
  EXPECT_EQ(at(6), "        } ctbl[256] = {");
  // 16 groups of a comment line and 16 rows, then the closing line.
  const std::string pad(16, ' ');
  const char* comments[16] = {"0 - 017",   "020 - 037", "040 - 057", "060 - 077", "100 - 117", "120 - 137",
                              "140 - 157", "160 - 177", "200 - 217", "220 - 237", "240 - 257", "260 - 277",
                              "300 - 317", "320 - 337", "340 - 357", "360 - 377"};
  std::vector<std::string> rows;
  for (int g = 0; g < 16; ++g) {
    EXPECT_EQ(at(7 + 17 * g), pad + "/* " + comments[g] + " */");
    for (int r = 1; r <= 16; ++r) rows.push_back(at(7 + 17 * g + r));
  }
  EXPECT_EQ(at(7 + 17 * 16), "        };");
  const std::pair<int, std::string> telling[] = {
      {0, "CTBL_GEN(\"\\\\0\"),"},     {1, "CTBL_GEN(\"\\\\001\"),"},   {7, "CTBL_GEN(\"\\\\a\"),"},
      {13, "CTBL_GEN(\"\\\\r\"),"},    {14, "CTBL_GEN(\"\\\\016\"),"},  {32, "CTBL_GEN(\" \"),"},
      {34, "CTBL_GEN(\"\\\\\\\"\"),"}, {39, "CTBL_GEN(\"'\"),"},        {92, "CTBL_GEN(\"\\\\\\\\\"),"},
      {126, "CTBL_GEN(\"~\"),"},       {127, "CTBL_GEN(\"\\\\177\"),"}, {255, "CTBL_GEN(\"\\\\377\"),"}};
  for (const auto& [b, row] : telling) EXPECT_EQ(rows[static_cast<std::size_t>(b)], pad + row) << "byte " << b;
  EXPECT_EQ(rows[65], pad + "CTBL_GEN(\"A\"),");
  EXPECT_EQ(rows[200], pad + "CTBL_GEN(\"\\\\310\"),");
}

}  // namespace
}  // namespace kelvarn::stringtest
