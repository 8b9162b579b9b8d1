// Golden checks of the printers: the prototype and definition parts of
// `show` for integer, tagged and container types, and which types get none.
#include <gtest/gtest.h>

#include "text/TextTestSupport.hpp"

namespace kelvarn {
namespace {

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
    // show appends to a new string with the appending printer, which
    // writes the digits at the end of the chain and returns its last chunk.
    {"IntegerDefinition", "", "00PrimInt.c", 5100, "TMshowint32",
     "struct QLstring *\n"
     "int32_show(struct GC_context *cx, long x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\t(void)int32_show_append(cx, retval, x);\n"
     "\treturn retval;\n"
     "}\n"},
    {"IntegerAppendPrototype", "", "00PrimInt.h", 110, "TMshowint32append",
     "struct QLstring * int32_show_append(struct GC_context *cx, struct QLstring *tail, long x);\n"},
    // The magnitude of a negative value is taken in unsigned arithmetic, so
    // the smallest value prints whole.
    {"SignedAppend", "", "00PrimInt.c", 5100, "TMshowint64append",
     "struct QLstring *\n"
     "int64_show_append(struct GC_context *cx, struct QLstring *tail, long long x)\n"
     "{\n"
     "\treturn QLstring_append_decimal(cx, tail, x < 0 ? 0ULL - (unsigned long long)x : (unsigned long long)x, x < "
     "0);\n"
     "}\n"},
    {"UnsignedAppend", "", "00PrimInt.c", 5100, "TMshowuint8append",
     "struct QLstring *\n"
     "uint8_show_append(struct GC_context *cx, struct QLstring *tail, unsigned char x)\n"
     "{\n"
     "\treturn QLstring_append_decimal(cx, tail, (unsigned long long)x, 0);\n"
     "}\n"},
    {"TaggedPrototype", kShapes, "Shape.h", 110, "TMshow",
     "struct QLstring * Shape_show(struct GC_context *cx, union Shape *x);\n"},
    {"TaggedDefinition", kShapes, "Shape.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Shape_show(struct GC_context *cx, union Shape *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\t(void)Shape_show_append(cx, retval, x);\n"
     "\treturn retval;\n"
     "}\n"},
    // An absent value prints as the word NULL and a blank. The literal and its
    // blank go in one piece; a postfix takes the place of the blank after its
    // field.
    {"TaggedAppend", kShapes, "Shape.c", 5100, "TMshowappend",
     "struct QLstring *\n"
     "Shape_show_append(struct GC_context *cx, struct QLstring *tail, union Shape *x)\n"
     "{\n"
     "\tif (x == NULL) {\n"
     "\t\treturn QLstring_append_chararray(cx, tail, \"NULL \", 5);\n"
     "\t}\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase rect:\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \"rect \", 5);\n"
     "\t\ttail = int32_show_append(cx, tail, x->m1.w);\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \",\", 1);\n"
     "\t\ttail = int32_show_append(cx, tail, x->m1.h);\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \")\", 1);\n"
     "\t\tbreak;\n"
     "\tcase circle:\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \"circle \", 7);\n"
     "\t\ttail = int64_show_append(cx, tail, x->m2.m1);\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \" \", 1);\n"
     "\t\tbreak;\n"
     "\tcase nil:\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \"nil \", 4);\n"
     "\t\tbreak;\n"
     "\tcase named:\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \"named \", 6);\n"
     "\t\ttail = QLstring_show_append(cx, tail, x->m4.m1);\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \" \", 1);\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tbreak;\n"
     "\t}\n"
     "\treturn tail;\n"
     "}\n"},
    {"TaggedAppendPrototype", kShapes, "Shape.h", 110, "TMshowappend",
     "struct QLstring * Shape_show_append(struct GC_context *cx, struct QLstring *tail, union Shape *x);\n"},
    {"ContainerPrototype", kShapes, "Shapes.h", 110, "TMshow",
     "struct QLstring * Shapes_show(struct GC_context *cx, struct Shapes *x);\n"},
    {"ContainerDefinition", kShapes, "Shapes.c", 5100, "TMshow",
     "struct QLstring *\n"
     "Shapes_show(struct GC_context *cx, struct Shapes *x)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\t(void)Shapes_show_append(cx, retval, x);\n"
     "\treturn retval;\n"
     "}\n"},
    {"ContainerAppend", kShapes, "Shapes.c", 5100, "TMshowappend",
     "struct QLstring *\n"
     "Shapes_show_append(struct GC_context *cx, struct QLstring *tail, struct Shapes *x)\n"
     "{\n"
     "\tstruct Shapes * m = x;\n"
     "\tint i;\n"
     "\ttail = QLstring_append_chararray(cx, tail, \"[\", 1);\n"
     "\tif (x != NULL) {\n"
     "\t\tdo{\n"
     "\t\t\tfor(i = 0; i < m->chunk_num; i++) {\n"
     "\t\t\t\ttail = Shape_show_append(cx, tail, m->m1[i]);\n"
     "\t\t\t}\n"
     "\t\t} while((m = m->next) != x);\n"
     "\t}\n"
     "\ttail = QLstring_append_chararray(cx, tail, \"]\", 1);\n"
     "\treturn tail;\n"
     "}\n"},
    // An alternative without literal and fields prints one blank; a field
    // of the string type calls the string printer.
    {"BareAlternative", "Unit ::= \"\" | \"s\" string {s} \";\" ;", "Unit.c", 5100, "TMshowappend",
     "struct QLstring *\n"
     "Unit_show_append(struct GC_context *cx, struct QLstring *tail, union Unit *x)\n"
     "{\n"
     "\tif (x == NULL) {\n"
     "\t\treturn QLstring_append_chararray(cx, tail, \"NULL \", 5);\n"
     "\t}\n"
     "\tswitch (GETTAG(x)) {\n"
     "\tcase Unit:\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \" \", 1);\n"
     "\t\tbreak;\n"
     "\tcase s:\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \"s \", 2);\n"
     "\t\ttail = QLstring_show_append(cx, tail, x->m2.s);\n"
     "\t\ttail = QLstring_append_chararray(cx, tail, \";\", 1);\n"
     "\t\tbreak;\n"
     "\tdefault:\n"
     "\t\tbreak;\n"
     "\t}\n"
     "\treturn tail;\n"
     "}\n"},
    {"ContainerOfContainers", "Grid ::= * Row ; Row ::= * uint8 ;", "Grid.c", 5100, "TMshowappend",
     "struct QLstring *\n"
     "Grid_show_append(struct GC_context *cx, struct QLstring *tail, struct Grid *x)\n"
     "{\n"
     "\tstruct Grid * m = x;\n"
     "\tint i;\n"
     "\ttail = QLstring_append_chararray(cx, tail, \"[\", 1);\n"
     "\tif (x != NULL) {\n"
     "\t\tdo{\n"
     "\t\t\tfor(i = 0; i < m->chunk_num; i++) {\n"
     "\t\t\t\ttail = Row_show_append(cx, tail, m->m1[i]);\n"
     "\t\t\t}\n"
     "\t\t} while((m = m->next) != x);\n"
     "\t}\n"
     "\ttail = QLstring_append_chararray(cx, tail, \"]\", 1);\n"
     "\treturn tail;\n"
     "}\n"},
    // Integer elements are separated by one blank, none before the first:
    // the flag, not the chunk, tells the first element, since the base chunk
    // may be empty while a later one holds elements.
    {"ContainerOfIntegers", "Row ::= * int64 ;", "Row.c", 5100, "TMshowappend",
     "struct QLstring *\n"
     "Row_show_append(struct GC_context *cx, struct QLstring *tail, struct Row *x)\n"
     "{\n"
     "\tstruct Row * m = x;\n"
     "\tint i;\n"
     "\tint separate = 0;\n"
     "\ttail = QLstring_append_chararray(cx, tail, \"[\", 1);\n"
     "\tif (x != NULL) {\n"
     "\t\tdo{\n"
     "\t\t\tfor(i = 0; i < m->chunk_num; i++) {\n"
     "\t\t\t\tif (separate)\n"
     "\t\t\t\t\ttail = QLstring_append_chararray(cx, tail, \" \", 1);\n"
     "\t\t\t\tseparate = 1;\n"
     "\t\t\t\ttail = int64_show_append(cx, tail, m->m1[i]);\n"
     "\t\t\t}\n"
     "\t\t} while((m = m->next) != x);\n"
     "\t}\n"
     "\ttail = QLstring_append_chararray(cx, tail, \"]\", 1);\n"
     "\treturn tail;\n"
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

// Every integer type gets its printer and its appending printer in
// 00PrimInt.c; the signed ones print a "-" and the magnitude of a negative
// value.
TEST(ShowIntegers, EveryIntegerTypeHasBothPrinters) {
  const std::pair<const char*, bool> types[] = {
      {"int", true},   {"int8", true},   {"int16", true},   {"int32", true},   {"int64", true},
      {"uint", false}, {"uint8", false}, {"uint16", false}, {"uint32", false}, {"uint64", false},
  };
  const auto parts = emitText("");
  for (const auto& [type, isSigned] : types) {
    const auto text = parts.part("00PrimInt.c", 5100, std::string("TMshow") + type + "append");
    ASSERT_TRUE(text.has_value()) << type;
    EXPECT_EQ(text->find("x < 0") != std::string::npos, isSigned) << type << ":\n" << *text;
    EXPECT_EQ(text->find("snprintf"), std::string::npos) << type;
  }
  EXPECT_EQ(parts.count("00PrimInt.c", "TMshow"), 20u);
}

// Literals and postfixes holding a double quote or a backslash stand in the
// generated C string literals escaped, so that the file compiles and prints
// them as written.
TEST(ShowLiterals, QuoteAndBackslashAreEscaped) {
  const auto parts = emitText("Q ::= \"say\\\"\\\\\" int8 {v} \"\\\\\\\"\" ;");
  const auto text = parts.part("Q.c", 5100, "TMshowappend");
  ASSERT_TRUE(text.has_value());
  // The literal's 5 bytes and the blank; the postfix's 2 bytes.
  EXPECT_NE(text->find("\t\ttail = QLstring_append_chararray(cx, tail, \"say\\\"\\\\ \", 6);\n"), std::string::npos)
      << *text;
  EXPECT_NE(text->find("\t\ttail = QLstring_append_chararray(cx, tail, \"\\\\\\\"\", 2);\n"), std::string::npos)
      << *text;
}

// An integer's reader refuses a letter or digit right after the number:
// before a postfix that begins with one, the integer gets a blank too.
// Other postfixes, and those after other fields, follow directly.
TEST(ShowLiterals, IntegerGetsABlankBeforeAnAlphanumericPostfix) {
  const auto parts = emitText("Size ::= \"size\" int32 {w} \"px\" uint8 {n} \"2\" int16 {d} \"_\" string {s} \"u\" ;");
  const auto text = parts.part("Size.c", 5100, "TMshowappend");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\tcase size:\n"
                       "\t\ttail = QLstring_append_chararray(cx, tail, \"size \", 5);\n"
                       "\t\ttail = int32_show_append(cx, tail, x->m1.w);\n"
                       "\t\ttail = QLstring_append_chararray(cx, tail, \" px\", 3);\n"
                       "\t\ttail = uint8_show_append(cx, tail, x->m1.n);\n"
                       "\t\ttail = QLstring_append_chararray(cx, tail, \" 2\", 2);\n"
                       "\t\ttail = int16_show_append(cx, tail, x->m1.d);\n"
                       "\t\ttail = QLstring_append_chararray(cx, tail, \"_\", 1);\n"
                       "\t\ttail = QLstring_show_append(cx, tail, x->m1.s);\n"
                       "\t\ttail = QLstring_append_chararray(cx, tail, \"u\", 1);\n"
                       "\t\tbreak;\n"),
            std::string::npos)
      << *text;
}

}  // namespace
}  // namespace kelvarn
