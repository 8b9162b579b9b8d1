// Golden checks of the printers: the prototype and definition parts of
// `show` for integer, tagged and container types, and which types get none.
#include <gtest/gtest.h>

#include "text/TextTestSupport.hpp"

namespace kelvarn {
namespace {

using testing::countParts;
using testing::emitText;

const char* kShapes =
    "Shape ::= \"rect\" int32 {w} \",\" int32 {h} \")\" | \"circle\" int64 | \"nil\" | \"named\" string ;\n"
    "Shapes ::= * Shape ;\n";

struct ShowCase {
  const char* name;
  const char* definitions;
  const char* file;
  std::int64_t priority;
  const char* subKey;
  std::optional<std::string> text;  // nullopt: the part must not exist
};

std::ostream& operator<<(std::ostream& os, const ShowCase& c) { return os << c.name; }

const ShowCase kCases[] = {
    {"IntegerPrototype", "", "00PrimInt.h", 110, "TMshowint32",
     "struct QLstring * int32_show(struct GC_context *cx, long x);\n"},
    // The buffer holds the 20 characters of the longest 64-bit values.
    {"IntegerDefinition", "", "00PrimInt.c", 5100, "TMshowint32",
     "struct QLstring *\n"
     "int32_show(struct GC_context *cx, long x)\n"
     "{\n"
     "\tchar buf[21];\n"
     "\tsnprintf(buf, 21, \"%ld\", x);\n"
     "\treturn QLstring_new_from_cstring(cx, buf);\n"
     "}\n"},
    {"TaggedPrototype", kShapes, "Shape.h", 110, "TMshow",
     "struct QLstring * Shape_show(struct GC_context *cx, union Shape *x);\n"},
    {"TaggedDefinition", kShapes, "Shape.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Shape_show(struct GC_context *cx, union Shape *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\tif (x == NULL) {\n"
     "\t\treturn retval;\n"
     "\t}\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase rect:\n"
     "\t\tQLstring_add_cstring(cx, retval, \"rect\");\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\t(void)QLstring_add_QLstring(cx, retval,int32_show(cx, x->m1.w));\n"
     "\t\t(void)QLstring_add_cstring(cx, retval, \",\");\n"
     "\t\t(void)QLstring_add_QLstring(cx, retval,int32_show(cx, x->m1.h));\n"
     "\t\t(void)QLstring_add_cstring(cx, retval, \")\");\n"
     "\t\tbreak;\n"
     "\tcase circle:\n"
     "\t\tQLstring_add_cstring(cx, retval, \"circle\");\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\t(void)QLstring_add_QLstring(cx, retval,int64_show(cx, x->m2.m1));\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\tbreak;\n"
     "\tcase nil:\n"
     "\t\tQLstring_add_cstring(cx, retval, \"nil\");\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\tbreak;\n"
     "\tcase named:\n"
     "\t\tQLstring_add_cstring(cx, retval, \"named\");\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\t(void)QLstring_add_QLstring(cx, retval,QLstring_show(cx, x->m4.m1));\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tbreak;\n"
     "\t}\n"
     "\treturn retval;\n"
     "}\n"},
    {"ContainerPrototype", kShapes, "Shapes.h", 110, "TMshow",
     "struct QLstring * Shapes_show(struct GC_context *cx, struct Shapes *x);\n"},
    {"ContainerDefinition", kShapes, "Shapes.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Shapes_show(struct GC_context *cx, struct Shapes *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tstruct Shapes * m = x;\n"
     "\tint i;\n"
     "\tif (x == NULL) {\n"
     "\t\treturn QLstring_new_from_cstring(cx, \"[]\");\n"
     "\t}\n"
     "\tretval = QLstring_new_from_cstring(cx, \"[\");\n"
     "\tdo{\n"
     "\t\tfor(i = 0; i < m->chunk_num; i++) {\n"
     "\t\t\t(void)QLstring_add_QLstring(cx, retval,Shape_show(cx, m->m1[i]));\n"
     "\t\t}\n"
     "\t} while((m = m->next) != x);\n"
     "\t(void)QLstring_add_cstring(cx, retval, \"]\");\n"
     "\treturn retval;\n"
     "}\n"},
    // An alternative without literal and fields prints one blank; a field
    // of the string type calls the string printer.
    {"BareAlternative", "Unit ::= \"\" | \"s\" string {s} \";\" ;", "Unit.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Unit_show(struct GC_context *cx, union Unit *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\tif (x == NULL) {\n"
     "\t\treturn retval;\n"
     "\t}\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase Unit:\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\tbreak;\n"
     "\tcase s:\n"
     "\t\tQLstring_add_cstring(cx, retval, \"s\");\n"
     "\t\tQLstring_add_cstring(cx, retval, \" \");\n"
     "\t\t(void)QLstring_add_QLstring(cx, retval,QLstring_show(cx, x->m2.s));\n"
     "\t\t(void)QLstring_add_cstring(cx, retval, \";\");\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tbreak;\n"
     "\t}\n"
     "\treturn retval;\n"
     "}\n"},
    {"ContainerOfContainers", "Grid ::= * Row ; Row ::= * uint8 ;", "Grid.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Grid_show(struct GC_context *cx, struct Grid *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tstruct Grid * m = x;\n"
     "\tint i;\n"
     "\tif (x == NULL) {\n"
     "\t\treturn QLstring_new_from_cstring(cx, \"[]\");\n"
     "\t}\n"
     "\tretval = QLstring_new_from_cstring(cx, \"[\");\n"
     "\tdo{\n"
     "\t\tfor(i = 0; i < m->chunk_num; i++) {\n"
     "\t\t\t(void)QLstring_add_QLstring(cx, retval,Row_show(cx, m->m1[i]));\n"
     "\t\t}\n"
     "\t} while((m = m->next) != x);\n"
     "\t(void)QLstring_add_cstring(cx, retval, \"]\");\n"
     "\treturn retval;\n"
     "}\n"},
    // Integer elements are separated by one blank, none before the first:
    // the flag, not the chunk, tells the first element, since the base chunk
    // may be empty while a later one holds elements.
    {"ContainerOfIntegers", "Row ::= * int64 ;", "Row.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Row_show(struct GC_context *cx, struct Row *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tstruct Row * m = x;\n"
     "\tint i;\n"
     "\tint separate = 0;\n"
     "\tif (x == NULL) {\n"
     "\t\treturn QLstring_new_from_cstring(cx, \"[]\");\n"
     "\t}\n"
     "\tretval = QLstring_new_from_cstring(cx, \"[\");\n"
     "\tdo{\n"
     "\t\tfor(i = 0; i < m->chunk_num; i++) {\n"
     "\t\t\tif (separate)\n"
     "\t\t\t\t(void)QLstring_add_cstring(cx, retval, \" \");\n"
     "\t\t\tseparate = 1;\n"
     "\t\t\t(void)QLstring_add_QLstring(cx, retval,int64_show(cx, m->m1[i]));\n"
     "\t\t}\n"
     "\t} while((m = m->next) != x);\n"
     "\t(void)QLstring_add_cstring(cx, retval, \"]\");\n"
     "\treturn retval;\n"
     "}\n"},
    // The string type's printer is fixed text.
    {"NoStringPrototype", "", "QLstring.h", 110, "TMshow", std::nullopt},
    {"NoStringDefinition", "", "QLstring.c", 5100, "TMshow", std::nullopt},
    // The alternatives get no printer of their own.
    {"NoPerAlternativePrinter", kShapes, "Shape.c", 5100, "TMshowrect", std::nullopt},
};

class ShowPart : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowPart, HasExpectedText) {
  const ShowCase& c = GetParam();
  const auto parts = emitText(c.definitions);
  EXPECT_EQ(parts.part(c.file, c.priority, c.subKey), c.text);
}

INSTANTIATE_TEST_SUITE_P(Printer, ShowPart, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShowCase>& param) { return std::string(param.param.name); });

// Every integer type gets its printer in 00PrimInt.c with the format of its
// width and signedness.
TEST(ShowFormats, EveryIntegerTypeHasItsFormat) {
  const std::pair<const char*, const char*> formats[] = {
      {"int", "%d"},     {"int8", "%d"},     {"int16", "%d"},     {"int32", "%ld"},    {"int64", "%lld"},
      {"uint", "%u"},    {"uint8", "%u"},    {"uint16", "%u"},    {"uint32", "%lu"},   {"uint64", "%llu"},
  };
  const auto parts = emitText("");
  for (const auto& [type, format] : formats) {
    const auto text = parts.part("00PrimInt.c", 5100, std::string("TMshow") + type);
    ASSERT_TRUE(text.has_value()) << type;
    EXPECT_NE(text->find(std::string("\tsnprintf(buf, 21, \"") + format + "\", x);\n"), std::string::npos)
        << type << ":\n"
        << *text;
  }
  EXPECT_EQ(countParts(parts, "00PrimInt.c", "TMshow"), 10u);
}

// Literals and postfixes holding a double quote or a backslash stand in the
// generated C string literals escaped, so that the file compiles and prints
// them as written.
TEST(ShowLiterals, QuoteAndBackslashAreEscaped) {
  const auto parts = emitText("Q ::= \"say\\\"\\\\\" int8 {v} \"\\\\\\\"\" ;");
  const auto text = parts.part("Q.c", 5100, "TMshow");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\t\tQLstring_add_cstring(cx, retval, \"say\\\"\\\\\");\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("\t\t(void)QLstring_add_cstring(cx, retval, \"\\\\\\\"\");\n"), std::string::npos) << *text;
}

}  // namespace
}  // namespace kelvarn
