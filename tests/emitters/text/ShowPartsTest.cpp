// Golden checks of the printers: the prototype and definition parts of
// `show` for integer, tagged and container types, and which types get none.
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
#include "support/PartCase.hpp"
#include "tests/emitters/text/TextTestSupport.hpp"

namespace kelvarn {
namespace {

using testing::emitText;

const char* kShapes =
    "Shape ::= \"rect\" int32 {w} \",\" int32 {h} \")\" | \"circle\" int64 | \"nil\" | \"named\" string ;\n"
    "Shapes ::= * Shape ;\n";

using testing::PartCase;

const PartCase kCases[] = {
    {"IntegerPrototype", "", "00PrimInt.h", slot::kPrototype, "TMshowint32"},
    // show appends to a new string with the appending printer, which
    // writes the digits at the end of the chain and returns its last chunk.
    {"IntegerDefinition", "", "00PrimInt.c", slot::kDefinition, "TMshowint32"},
    {"IntegerAppendPrototype", "", "00PrimInt.h", slot::kPrototype, "TMshowint32append"},
    // The magnitude of a negative value is taken in unsigned arithmetic, so
    // the smallest value prints whole.
    {"SignedAppend", "", "00PrimInt.c", slot::kDefinition, "TMshowint64append"},
    {"UnsignedAppend", "", "00PrimInt.c", slot::kDefinition, "TMshowuint8append"},
    {"TaggedPrototype", kShapes, "Shape.h", slot::kPrototype, "TMshow"},
    {"TaggedDefinition", kShapes, "Shape.c", slot::kDefinition, "TMshow"},
    // An absent value prints as the word NULL and a blank. The literal and its
    // blank go in one piece; a postfix takes the place of the blank after its
    // field.
    {"TaggedAppend", kShapes, "Shape.c", slot::kDefinition, "TMshowappend"},
    {"TaggedAppendPrototype", kShapes, "Shape.h", slot::kPrototype, "TMshowappend"},
    {"ContainerPrototype", kShapes, "Shapes.h", slot::kPrototype, "TMshow"},
    {"ContainerDefinition", kShapes, "Shapes.c", slot::kDefinition, "TMshow"},
    {"ContainerAppend", kShapes, "Shapes.c", slot::kDefinition, "TMshowappend"},
    // An alternative without literal and fields prints one blank; a field
    // of the string type calls the string printer.
    {"BareAlternative", "Unit ::= \"\" | \"s\" string {s} \";\" ;", "Unit.c", slot::kDefinition, "TMshowappend"},
    {"ContainerOfContainers", "Grid ::= * Row ; Row ::= * uint8 ;", "Grid.c", slot::kDefinition, "TMshowappend"},
    // Integer elements are separated by one blank, none before the first:
    // the flag, not the chunk, tells the first element, since the base chunk
    // may be empty while a later one holds elements.
    {"ContainerOfIntegers", "Row ::= * int64 ;", "Row.c", slot::kDefinition, "TMshowappend"},
    // The string type's printer is fixed text.
    {"NoStringPrototype", "", "QLstring.h", slot::kPrototype, "TMshow"},
    {"NoStringDefinition", "", "QLstring.c", slot::kDefinition, "TMshow"},
    // The alternatives get no printer of their own.
    {"NoPerAlternativePrinter", kShapes, "Shape.c", slot::kDefinition, "TMshowrect"},
    // Literals and postfixes holding a double quote or a backslash stand in
    // the generated C string literals escaped, so that the file compiles and
    // prints them as written.
    {"QuoteAndBackslashAreEscaped", "Q ::= \"say\\\"\\\\\" int8 {v} \"\\\\\\\"\" ;", "Q.c", slot::kDefinition,
     "TMshowappend"},
    // An integer's reader refuses a letter or digit right after the number:
    // before a postfix that begins with one, the integer gets a blank too.
    // Other postfixes, and those after other fields, follow directly.
    {"IntegerGetsABlankBeforeAnAlphanumericPostfix",
     "Size ::= \"size\" int32 {w} \"px\" uint8 {n} \"2\" int16 {d} \"_\" string {s} \"u\" ;", "Size.c",
     slot::kDefinition, "TMshowappend"},
};

// The expected text of every row.
testing::PartGoldens goldens("emitters/text/ShowParts.parts");

class ShowPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(ShowPart, HasExpectedText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitText(c.definitions), c);
}

INSTANTIATE_TEST_SUITE_P(Printer, ShowPart, goldens.rows(kCases), testing::partCaseName);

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
    const auto text = parts.part("00PrimInt.c", slot::kDefinition, std::string("TMshow") + type + "append");
    ASSERT_TRUE(text.has_value()) << type;
    EXPECT_EQ(text->find("x < 0") != std::string::npos, isSigned) << type << ":\n" << *text;
    EXPECT_EQ(text->find("snprintf"), std::string::npos) << type;
  }
  EXPECT_EQ(parts.count("00PrimInt.c", "TMshow"), 20u);
}

}  // namespace
}  // namespace kelvarn
