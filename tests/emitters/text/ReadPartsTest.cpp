// Golden checks of the readers: the integer and string readers, the reader
// machine in the integer files, the dispatch tables and states of a tagged
// step, and the step of a list. The expected parts stand in ReadParts.parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/FileSlots.hpp"
#include "support/PartCase.hpp"
#include "tests/emitters/text/TextTestSupport.hpp"

extern const std::string_view kelvarn_text_TextRead_c;
extern const std::string_view kelvarn_text_TextRead_h;
extern const std::string_view kelvarn_text_TextBacktrack_c;
extern const std::string_view kelvarn_text_TextBacktrack_h;

namespace kelvarn {
namespace {

using testing::emitText;
using testing::PartCase;

const char* kDispatch =
    "T ::= [TagNaming = lt] \"<\" int32 | [TagNaming = le] \" <=\" int32 | [TagNaming = kin] \"in\"\n"
    "    | [TagNaming = kint] \"int\" | [TagNaming = w] string ;";
const char* kNested = "P ::= \"p\" int8 P \",\" Ps | \"q\" ;\nPs ::= * P ;";
const char* kLists = "Is ::= * int16 ;\nTs ::= * T ;\nT ::= \"t\" ;";

const PartCase kCases[] = {
    // An integer read in place: parentheses counted around it, no letter or
    // digit right after it. The public reader reads one value and then only
    // white space.
    {"Int16InPlacePrototype", "", "00PrimInt.h", slot::kPrototype, "TMreadint16at"},
    {"Int16InPlace", "", "00PrimInt.c", slot::kDefinition, "TMreadint16at"},
    {"Int16WholeText", "", "00PrimInt.c", slot::kDefinition, "TMreadint16"},
    // A string read in place: quoted, with its escapes; the public reader.
    {"StringInPlacePrototype", "", "QLstring.h", slot::kPrototype, "TMreadat"},
    {"StringInPlace", "", "QLstring.c", slot::kDefinition, "TMreadat"},
    {"StringWholeText", "", "QLstring.c", slot::kDefinition, "TMread"},
    // The dispatch of a tagged step: the alternatives with their literals as
    // matched, whether each ends a word, what may follow the literals that
    // begin one another ("<" and "<="; "in" is never taken from the front of
    // "int"), and whether a later alternative may stand where one does (after
    // "<" and "in", but nothing after "<=" and "int"); the alternatives by
    // first character, an alternative without literal where its field may
    // begin.
    {"DispatchTables", kDispatch, "T.c", slot::kReadTables, "read tables"},
    // A nested field is read by its own step, after which the step goes on
    // at a state of its own; the last field without postfix passes on
    // whether the value ends a list element. Integers and strings are read
    // in place, and so is NULL where the field's type can read it as
    // nothing but its absent value (P), not where it is a list (Ps: an
    // element).
    {"NestedFieldsGoOnAtTheirStates", kNested, "P.c", slot::kReadStep, "read step"},
    {"StepOfAFieldsList", kNested, "P.c", slot::kReadStepPrototypes, "prototype for read step Ps"},
    {"StepOfAnElement", kNested, "Ps.c", slot::kReadStepPrototypes, "prototype for read step P"},
    // A list puts its end back as it was when the machine goes back to a
    // choice point made after the list began; integers are read in place,
    // a tagged element by its step, appended to the last chunk.
    {"ListRestore", kLists, "Is.c", slot::kReadListRestore, "read restore"},
    {"ListOfIntegers", kLists, "Is.c", slot::kReadStep, "read step"},
    {"ListOfTaggedValues", kLists, "Ts.c", slot::kReadStep, "read step"},
};

// The expected text of every row.
testing::PartGoldens goldens("emitters/text/ReadParts.parts");

class ReadPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(ReadPart, HasItsText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitText(c.definitions), c);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReadPart, goldens.rows(kCases), testing::partCaseName);

// Each integer type limits the magnitude by its sign to the range of its
// own width (of the C type for int and uint); an unsigned number may carry
// a minus sign only before 0. Every reader passes its limits to the shared
// decimal reader and stores a signed magnitude by its sign.
TEST(ReadInteger, RangeOfEveryType) {
  const auto parts = emitText("");
  const struct {
    const char* type;
    const char* limits;
  } cases[] = {
      {"int8", "128, 127"},
      {"int16", "32768, 32767"},
      {"int32", "2147483648ull, 2147483647ull"},
      {"int64", "9223372036854775808ull, 9223372036854775807ull"},
      {"int", "(unsigned long long)-(INT_MIN + 1) + 1, INT_MAX"},
      {"uint8", "0, 255"},
      {"uint16", "0, 65535"},
      {"uint32", "0, 4294967295ull"},
      {"uint64", "0, 18446744073709551615ull"},
      {"uint", "0, UINT_MAX"},
  };
  for (const auto& c : cases) {
    const auto reader = parts.part("00PrimInt.c", slot::kDefinition, std::string("TMread") + c.type);
    ASSERT_TRUE(reader.has_value()) << c.type;
    EXPECT_NE(
        reader->find(std::string("\tp = textread_decimal(str, ") + c.limits + ", &magnitude, &negative, &furthest);\n"),
        std::string::npos)
        << *reader;
    const bool isSigned = c.type[0] == 'i';
    EXPECT_NE(
        reader->find(isSigned ? "\t\t*x = textread_signed_decimal(magnitude, negative);\n" : "\t\t*x = magnitude;\n"),
        std::string::npos)
        << *reader;
  }
}

// The text of a fixed file as the emission writes it: line by line, each
// ending in a line feed.
std::string asWritten(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

// The machines stand once in the library's own files, whatever the types,
// never in a header a user includes; every reader's source includes the
// library's header. The backtracking machine comes with a type read by
// going back (here every tagged and list type: the emission alone builds
// no automaton), after the shared machine in both files; a library whose
// types all read by the automaton (here: none but the integers and
// strings) holds the shared machine only.
TEST(ReadMachine, FixedTextInTheLibrarysOwnFiles) {
  const std::string header(kLibraryHeader);
  const auto parts = emitText("T ::= \"t\" ;\nTs ::= * T ;");
  const auto none = emitText("");
  for (const auto* p : {&parts, &none}) {
    EXPECT_EQ(p->part(header, slot::kDeclarations, "text reader"), asWritten(kelvarn_text_TextRead_h));
    EXPECT_EQ(p->part("00PrimInt.c", slot::kReadMachine, "text reader"), asWritten(kelvarn_text_TextRead_c));
    // Of the reader's, the header a user includes declares the count of a read's work alone.
    EXPECT_EQ(p->count("00PrimInt.h", "text reader"), 1u);
    EXPECT_EQ(p->part("00PrimInt.h", slot::kDeclarations, "text reader work"),
              "/* The tokens and reductions of the latest read made with `cx`. */\n"
              "unsigned long long textread_work(struct GC_context *cx);\n");
  }
  EXPECT_EQ(parts.part(header, slot::kDeclarations, "text reader backtracking"),
            asWritten(kelvarn_text_TextBacktrack_h));
  EXPECT_EQ(parts.part("00PrimInt.c", slot::kReadMachine, "text reader backtracking"),
            asWritten(kelvarn_text_TextBacktrack_c));
  // Each once: the shared machine's part and the backtracking one's.
  EXPECT_EQ(parts.count(header, "text reader"), 2u);
  EXPECT_EQ(parts.count("00PrimInt.c", "text reader"), 2u);
  EXPECT_EQ(none.count(header, "text reader"), 1u);
  EXPECT_EQ(none.count("00PrimInt.c", "text reader"), 1u);
  for (const char* source : {"T.c", "Ts.c", "QLstring.c", "00PrimInt.c"})
    EXPECT_EQ(parts.part(source, 2, "include " + header), "#include \"" + header + "\"\n") << source;
}

// The machine's header shows a step as the reader writes it for a small
// type: its lines there (those that begin " *\t") are the step's, without
// the step's own comments, so the example cannot drift from the emitter.
TEST(ReadMachine, HeaderShowsTheStepAsWritten) {
  const std::string definition = "Path ::= \"end\" | \"go\" uint8 {n} Path {rest} ;";
  EXPECT_NE(kelvarn_text_TextBacktrack_h.find(definition), std::string_view::npos);
  const auto parts = emitText(definition);
  const auto step = parts.part("Path.c", slot::kReadStep, "read step");
  ASSERT_TRUE(step.has_value());
  auto eachLine = [](std::string_view text, auto take) {
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = std::min(text.find('\n', at), text.size());
      take(text.substr(at, end - at));
    }
  };
  std::string written;
  eachLine(*step, [&](std::string_view line) {
    std::string code(line);
    if (const auto open = code.find("/*"); open != std::string::npos)
      code.erase(open, code.find("*/", open) + 2 - open);
    code.erase(code.find_last_not_of(" \t") + 1);
    if (!code.empty() || line.empty()) written += code + "\n";
  });
  std::string shown;
  eachLine(kelvarn_text_TextBacktrack_h, [&](std::string_view line) {
    if (line.starts_with(" *\t")) shown += std::string(line.substr(3)) + "\n";
  });
  EXPECT_EQ(shown, written);
}

// A closing bracket ends a bracketed list without a call of the element's
// step, unless an element may begin with it.
TEST(ReadList, ClosingBracketEndsTheListWhereNoElementBeginsWithIt) {
  const std::string shortcut =
      "\tTEXTREAD_SKIP(p);\n"
      "\tif (*p == ']' && (f->flags & TEXTREAD_BRACKETED) != 0) {\n"
      "\t\tgoto end;\n"
      "\t}\n";
  const struct {
    const char* definitions;
    bool ends;
  } cases[] = {
      {"T ::= \"t\" | \"u\" T ;\nTs ::= * T ;", true},
      {"Ts ::= * Us ;\nUs ::= * T ;\nT ::= \"t\" ;", true},
      {"T ::= [TagNaming = close] \"]\" | \"t\" ;\nTs ::= * T ;", false},
      {"T ::= U ;\nU ::= [TagNaming = close] \" ]\" ;\nTs ::= * T ;", false},
  };
  for (const auto& c : cases) {
    const auto parts = emitText(c.definitions);
    const auto step = parts.part("Ts.c", slot::kReadStep, "read step");
    ASSERT_TRUE(step.has_value()) << c.definitions;
    EXPECT_EQ(step->find(shortcut) != std::string::npos, c.ends) << c.definitions << "\nin\n" << *step;
  }
}

}  // namespace
}  // namespace kelvarn
