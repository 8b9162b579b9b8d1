// Golden checks of the readers: the reader functions, their readcont
// functions and the parts that hold them, for integer, string, tagged and
// list types.
#include <gtest/gtest.h>

#include "text/TextTestSupport.hpp"

namespace kelvarn {
namespace {

using testing::emitText;

// The three members that every continuation record begins with.
const std::string kCommon =
    "const char *(*cont_f)(struct GC_context *, const char *, void *);\n"
    "void *cont_cont;\n"
    "int parenflags;\n";

// `text` with `tabs` TABs before every line.
std::string at(int tabs, const std::string& text) {
  // Each TAB run is added just before the first character of a line, so the first line is indented
  // too and text that ends in a newline gets no trailing TABs; for example, at(2, "x\ny\n") gives
  // "\t\tx\n\t\ty\n".
  std::string out;
  bool lineStart = true;
  // Nested helpers are indented by wrapping them in further at() calls, so a helper's lines gain
  // one TAB for each level that wraps them.
  for (char ch : text) {
    if (lineStart) out.append(static_cast<std::size_t>(tabs), '\t');
    out += ch;
    // A newline makes the next character the start of a line; any other character does not.
    lineStart = ch == '\n';
  }
  return out;
}

// The white-space skip that comes before every token test; the cast to unsigned char keeps isspace
// defined for bytes above 127.
const std::string kSkip = "while (isspace((unsigned char)*str)) str++; /* skip white-spaces */\n";
// cont0 points at a record whose first member is cont_f, so cont0 is read as a pointer to that
// function pointer and called; the record itself goes along as the third argument.
const std::string kCall =
    "return (*(const char *(**)(struct GC_context *, const char *, void *))cont0)(cx, str, cont0);\n";

// Every reader and readcont function fails once the read has used up its
// stack budget.
const std::string kStackCheck =
    "if (READER_STACK_USED_UP(str)) {\n"
    "\treturn str; /* failed: stack budget used up */\n"
    "}\n";

// The head of reader `reader`: the outermost call notes where the stack of
// the read begins and reads through a call of itself.
std::string stackGuard(const std::string& reader) {
  // The outermost call finds the base NULL, sets it to its own frame, clears any old failure and
  // calls the reader again with the same arguments. That inner call finds the base set and goes on
  // to the budget check. Back at the top, a noted failure position replaces whatever the chain
  // returned. The base is reset to NULL so that the next read measures from its own frame.
  return "if (reader_stack_base == NULL) {\n"
         "\tconst char *result;\n"
         "\treader_stack_base = READER_STACK_HERE();\n"
         "\treader_stack_failure = NULL;\n"
         "\tresult = " +
         reader +
         "(cx, str, x, cont0);\n"
         "\tif (reader_stack_failure != NULL) {\n"
         "\t\tresult = reader_stack_failure; /* failed: stack budget used up */\n"
         "\t}\n"
         "\treader_stack_base = NULL;\n"
         "\treturn result;\n"
         "}\n" +
         kStackCheck;
}

// The end of a value, word or plain variant.
std::string callCont(bool word) {
  // NULL means the whole text was read and any other pointer is where reading failed. With a
  // continuation, the word variant first refuses a letter or digit right after the value and then
  // hands over to the continuation. Without one, only white space may follow; for example, "12  "
  // gives NULL and "12x" gives a pointer to 'x'.
  return "if (cont0) {\n"
         "\t/* call continuation */\n" +
         std::string(word ? "\tif (isalnum((unsigned char)*str)) {\n"
                            "\t\treturn str; /* failed: need at least one space between words */\n"
                            "\t}\n"
                          : "") +
         "\t" + kCall + "} else {\n" + at(1, kSkip) +
         "\tif (*str == '\\0') {\n"
         "\t\treturn NULL; /* OK */\n"
         "\t} else {\n"
         "\t\treturn str; /* failed */\n"
         "\t}\n"
         "}\n";
}

// A record "struct {" ... "}" with the three common members and `more`,
// closed by `close`.
std::string record(const std::string& more, const std::string& close) {
  // The members get one more TAB than `close`, which stays at the level of the word struct.
  return "struct {\n" + at(1, kCommon + more) + close + "\n";
}

// The parenthesis wrapper of a type whose C type is `ctype` and whose
// reader is `reader`.
std::string parenWrapper(const std::string& reader, const std::string& ctype) {
  // On '(' the reader builds a record on its own stack whose function is the type's _parenthesis
  // reader, whose next link is the old cont0, whose parenflags is 0 and whose object is *x. It
  // then reads the inner value from after '(' with that record as its continuation, so the ')' is
  // checked only once the value is complete.
  return "if (*str == '(') {\n" +
         at(1, record(ctype + "cont_obj;\n",
                      "} cont_closeparen = {" + reader + "_parenthesis, cont0, 0, *x},*cont1 = &cont_closeparen;")) +
         "\treturn " + reader +
         "(cx, str + 1, x, cont1);\n"
         "}\n";
}

// The int32 reader is declared in the shared header and defined in the shared source file. Two
// traces: "-2147483648" sets the limit to 2147483648, which the magnitude reaches but does not
// pass, and it stores -1 - 2147483647. "2147483648" passes the limit 2147483647 on its last digit
// and fails where the number begins. A lone "-" fails at once, because ('\0' - '0') cast to
// unsigned wraps far above 9.
TEST(ReadInteger, ReaderDefinition) {
  const auto parts = emitText("");
  // The declaration part has order 110 in the header; the definition has order 5100 in the source
  // file.
  EXPECT_EQ(parts.part("00PrimInt.h", 110, "TMreadint32"),
            "const char * int32_read(struct GC_context *cx, const char *str, long *x, void *cont0);\n");
  EXPECT_EQ(parts.part("00PrimInt.c", 5100, "TMreadint32"),
            "const char *\n"
            "int32_read(struct GC_context *cx, const char *str, long *x, void *cont0)\n"
            "{\n"
            "\tconst char *end;\n"
            "\tunsigned long long magnitude, limit;\n"
            "\tunsigned digit;\n"
            "\tint negative;\n" +
                at(1, stackGuard("int32_read") + kSkip + parenWrapper("int32_read", "long ") +
                          "negative = *str == '-';\n"
                          "end = negative || *str == '+' ? str + 1 : str;\n"
                          "digit = (unsigned)(*end - '0');\n"
                          "if (digit > 9) {\n"
                          "\treturn str; /* failed */\n"
                          "}\n"
                          "limit = negative ? 2147483648ull : 2147483647ull;\n"
                          "magnitude = 0;\n"
                          "do {\n"
                          "\tmagnitude = magnitude * 10 + digit;\n"
                          "\tif (magnitude > limit) {\n"
                          "\t\treturn str; /* failed: out of range */\n"
                          "\t}\n"
                          "\tdigit = (unsigned)(*++end - '0');\n"
                          "} while (digit <= 9);\n"
                          "/* the least value's magnitude has no positive counterpart: negate one less */\n"
                          "*x = negative && magnitude != 0 ? -1 - (long long)(magnitude - 1) : (long long)magnitude;\n"
                          "str = end;\n" +
                          callCont(true)) +
                "}\n");
}

// Each integer type limits the magnitude by its sign to the range of its
// own width (of the C type for int and uint); an unsigned number may carry
// a minus sign only before 0. Below 32 bits the magnitude is compared after
// each step; for 64 bits and plain int and uint, whose width may be 64, the
// step is checked before it is taken, so the magnitude never wraps.
TEST(ReadInteger, RangeOfEveryType) {
  // The ten cases cover every integer type; the count of ten in the shared-file test depends on
  // them.
  const auto parts = emitText("");
  // Checking after the step is enough when the limit fits in 32 bits: one more step gives at most
  // about 4.3e10 + 9, which an unsigned long long holds.
  const std::string afterStep = "\t\tif (magnitude > limit) {\n";
  // For 64-bit limits the test runs before multiplying. For uint64 with magnitude
  // 1844674407370955161 and digit 6, limit - magnitude * 10 is 5, which is less than 6, so the
  // reader fails instead of wrapping.
  const std::string beforeStep = "\t\tif (magnitude > limit / 10 || limit - magnitude * 10 < digit) {\n";
  // The int case writes its negative limit as -(INT_MIN + 1) + 1 in unsigned long long, so INT_MIN
  // itself is never negated.
  const struct {
    const char* type;
    const char* limit;
    // A reference to one of the two strings above, which live for the whole loop.
    const std::string& check;
  } cases[] = {
      {"int8", "\tlimit = negative ? 128 : 127;\n", afterStep},
      {"int16", "\tlimit = negative ? 32768 : 32767;\n", afterStep},
      {"int32", "\tlimit = negative ? 2147483648ull : 2147483647ull;\n", afterStep},
      {"int64", "\tlimit = negative ? 9223372036854775808ull : 9223372036854775807ull;\n", beforeStep},
      {"int", "\tlimit = negative ? (unsigned long long)-(INT_MIN + 1) + 1 : INT_MAX;\n", beforeStep},
      {"uint8", "\tlimit = negative ? 0 : 255;\n", afterStep},
      {"uint16", "\tlimit = negative ? 0 : 65535;\n", afterStep},
      {"uint32", "\tlimit = negative ? 0 : 4294967295ull;\n", afterStep},
      {"uint64", "\tlimit = negative ? 0 : 18446744073709551615ull;\n", beforeStep},
      {"uint", "\tlimit = negative ? 0 : UINT_MAX;\n", beforeStep},
  };
  // Each case looks for its limit line, its kind of overflow check and its way of storing the
  // value; the other lines of the reader are fixed by the int32 test.
  for (const auto& c : cases) {
    // The key joins "TMread" with the type name, for example "TMreadint16".
    const auto reader = parts.part("00PrimInt.c", 5100, std::string("TMread") + c.type);
    // ASSERT stops the test here, because dereferencing an empty optional below would be
    // undefined.
    ASSERT_TRUE(reader.has_value()) << c.type;
    EXPECT_NE(reader->find(c.limit), std::string::npos) << *reader;
    EXPECT_NE(reader->find(c.check), std::string::npos) << *reader;
    // Names beginning with 'i' (int8 to int64 and int) are signed; the unsigned ones begin with
    // 'u'.
    const bool isSigned = c.type[0] == 'i';
    // Unsigned readers store the magnitude directly; their negative limit of 0 lets "-0" read as 0
    // and makes "-1" fail.
    EXPECT_NE(reader->find(isSigned ? "\t*x = negative && magnitude != 0 ? -1 - (long long)(magnitude - 1) : "
                                      "(long long)magnitude;\n"
                                    : "\t*x = magnitude;\n"),
              std::string::npos)
        << *reader;
  }
}

// The int16 record holds a short, matching the C type of int16. The function checks that it was
// given its own kind of record and checks the budget. It then takes the next link before looking
// for ')', and ends with the plain variant, since ')' already separates it from a following word.
TEST(ReadInteger, ParenthesisFunction) {
  const auto parts = emitText("");
  // Prototypes have order 499, before the continuation definitions at 5001, so the readers can
  // name these functions before they are defined.
  EXPECT_EQ(parts.part("00PrimInt.c", 499, "prototype for readcont parenthesis int16"),
            "const char *int16_read_parenthesis(struct GC_context *, const char *, void *);\n");
  EXPECT_EQ(parts.part("00PrimInt.c", 5001, "readcont parenthesis int16"),
            "const char *int16_read_parenthesis(struct GC_context *cx, const char *str, void *cont0)\n"
            "{\n" +
                at(1, record("short cont_obj;\n", "} *cont_casted = cont0;") +
                          "assert(cont_casted->cont_f == int16_read_parenthesis);\n" + kStackCheck +
                          "cont0 = cont_casted->cont_cont;\n" + kSkip +
                          "if (*str != ')') {\n"
                          "\treturn str; /* failed */\n"
                          "}\n"
                          "str++;\n" +
                          callCont(false)) +
                "}\n");
}

// All integer types share one source file: one pair of includes and one
// parenthesis function per type.
TEST(ReadInteger, SharedFileHoldsEachPieceOnce) {
  // With ten integer types, each reader, parenthesis function and prototype count is ten, one per
  // type. The includes and the stack variables appear once in the file.
  const auto parts = emitText("");
  EXPECT_EQ(parts.part("00PrimInt.c", 2, "include assert"), "#include <assert.h>\n");
  EXPECT_EQ(parts.part("00PrimInt.c", 2, "include ctype"), "#include <ctype.h>\n");
  EXPECT_EQ(parts.part("00PrimInt.c", 2, "include limits"), "#include <limits.h>\n");
  EXPECT_EQ(parts.part("00PrimInt.c", 2, "include reader stack budget"), "#include \"00PrimInt.h\"\n");
  // The count also takes in "include reader stack budget", which makes four.
  EXPECT_EQ(parts.count("00PrimInt.c", "include"), 4u);
  EXPECT_EQ(parts.count("00PrimInt.c", "reader stack base"), 1u);
  EXPECT_EQ(parts.count("00PrimInt.h", "reader stack budget"), 1u);
  // The prototypes' keys also contain this text but are not counted, so a count goes by how a key
  // begins.
  EXPECT_EQ(parts.count("00PrimInt.c", "readcont parenthesis "), 10u);
  EXPECT_EQ(parts.count("00PrimInt.c", "prototype for readcont parenthesis "), 10u);
  EXPECT_EQ(parts.count("00PrimInt.c", "TMread"), 10u);
}

// The string reader is checked in three pieces: its exact opening, escape lines that may appear
// anywhere in the body, and its exact ending.
TEST(ReadString, ReaderPieces) {
  const auto parts = emitText("");
  EXPECT_EQ(parts.part("QLstring.h", 110, "TMread"),
            "const char * QLstring_read(struct GC_context *cx, const char *str, struct QLstring **x, void *cont0);\n");
  EXPECT_EQ(parts.part("QLstring.c", 2, "include assert"), "#include <assert.h>\n");
  EXPECT_EQ(parts.part("QLstring.c", 2, "include ctype"), "#include <ctype.h>\n");
  EXPECT_TRUE(parts.part("QLstring.c", 5001, "readcont parenthesis QLstring").has_value());
  // The string reader is the only TMread part in the file, so the key needs no type name.
  const auto text = parts.part("QLstring.c", 5100, "TMread");
  ASSERT_TRUE(text.has_value());
  // After the opening quote the reader makes a new string. It notes where the current run of plain
  // characters starts and scans up to the closing quote or the end of the text.
  const std::string head =
      "const char *\n"
      "QLstring_read(struct GC_context *cx, const char *str, struct QLstring **x, void *cont0)\n"
      "{\n"
      "\tchar octbuf;\n"
      "\tconst char *lastpos;\n"
      "\tstruct QLstring *tail;\n" +
      at(1, stackGuard("QLstring_read") + kSkip + parenWrapper("QLstring_read", "struct QLstring *") +
                "if (*str != '\"') {\n"
                "\treturn str; /* failed */\n"
                "}\n"
                "str++;\n"
                "*x = QLstring_new(cx);\n"
                "tail = *x; /* the last chunk: appending from there does not walk the whole string */\n"
                "lastpos = str;\n"
                "for (; *str != '\"' && *str != '\\0'; str++) {\n");
  // substr of a shorter text returns all of it, so a too-short reader fails the comparison instead
  // of throwing.
  EXPECT_EQ(text->substr(0, head.size()), head);
  for (const char* line : {
           "QLstring_add_chararray(cx, tail, lastpos, str - lastpos);\n",
           "return str - 1; /* premature end of string */\n",
           "QLstring_add_chararray(cx, tail, \"\\v\", 1);\n",
           "QLstring_add_chararray(cx, tail, \"\\\"\", 1);\n",
           "QLstring_add_chararray(cx, tail, \"\\\\\", 1);\n",
           "if (*str >= '0' && *str <= '7') {\n",
           "QLstring_add_chararray(cx, tail, &octbuf, 1);\n",
           "/* merely ignore '\\' */\n",
           "return str; /* un-quoted string */\n",
           "\t\twhile (tail->next != NULL) tail = tail->next;\n\t\tlastpos = str + 1;\n",
       })
    EXPECT_NE(text->find(line), std::string::npos) << line;
  // The closing quote is stepped over before the value ends in the plain variant.
  const std::string tail = "\tstr++;\n" + at(1, callCont(false)) + "}\n";
  // Without this check, size() - tail.size() would wrap around as an unsigned value and substr
  // would throw std::out_of_range.
  ASSERT_GE(text->size(), tail.size());
  EXPECT_EQ(text->substr(text->size() - tail.size()), tail);
}

// A tagged type: one alternative with a literal, two integer fields and
// postfixes after both, one without literal whose one field has no postfix,
// and one without fields.
const char* kTagged = "Shape ::= \"rect\" int32 \",\" int32 \")\" | string | \"nil\" ;";

// Only rect needs continuation functions: m2 checks the "," between its two int32 fields and
// Lastpostfix checks the ")" after them. The string alternative has no postfix and nil has no
// fields.
TEST(ReadTagged, ContinuationPrototypes) {
  EXPECT_EQ(emitText(kTagged).part("Shape.c", 500, "prototype for readcont"),
            "const char *Shape_read_rect_Lastpostfix(struct GC_context *, const char *, void *);\n"
            "const char *Shape_read_rect_m2(struct GC_context *, const char *, void *);\n");
  // Written even when no alternative needs a continuation function.
  EXPECT_EQ(emitText("T ::= \"a\" int8 | \"b\" ;").part("T.c", 500, "prototype for readcont"), "");
}

// The expected reader tries rect, then the field-only alternative, then nil, and returns the
// farthest failure when none of them reads the whole text.
TEST(ReadTagged, ReaderAndContinuations) {
  const std::string shapeRecord = "union Shape *cont_obj;\n";
  // Each failed attempt keeps the farthest position reached, so the reader reports the deepest
  // failure rather than the last one. maxendptr starts at the reader's entry position.
  const std::string backtrack =
      "/* otherwise, back track */\n"
      "if (maxendptr < endptr) {\n"
      "\tmaxendptr = endptr;\n"
      "}\n";
  // The records are built from the end backwards. Lastpostfix links to cont0 and m2 links to
  // Lastpostfix, so the first field is read with cont2, and control then goes m1 → m2 function
  // (checks ',' and reads m2) → Lastpostfix (checks ')' and pops to cont0). str + 4 steps over
  // "rect".
  const std::string rectAttempt =
      "if (strncmp(str, \"rect\", 4) == 0)\n"
      "{\n"
      "\t*x = Shape_new_rect(cx);\n"
      "\t{\n" +
      at(2, record(shapeRecord,
                   "} contLastpostfix = {Shape_read_rect_Lastpostfix,cont0,0,*x}, *cont1 = &contLastpostfix;") +
                record(shapeRecord, "} cont_m2 = {Shape_read_rect_m2,cont1,0,*x}, *cont2 = &cont_m2;") +
                "const char *endptr;\n"
                "endptr = int32_read(cx, str + 4, &(*x)->m1.m1, cont2);\n"
                "if (endptr == NULL) {\n"
                "\treturn NULL; /* OK */\n"
                "}\n" +
                backtrack) +
      "\t}\n"
      "}\n";
  // An alternative without a literal has no strncmp guard and is always tried. Its single field
  // has no postfix, so it is read straight into m2.m1 with the caller's continuation.
  const std::string stringAttempt =
      "{\n"
      "\t*x = Shape_new_Shape(cx);\n"
      "\t{\n"
      "\t\tconst char *endptr;\n"
      "\t\tendptr = QLstring_read(cx, str, &(*x)->m2.m1, cont0);\n"
      "\t\tif (endptr == NULL) {\n"
      "\t\t\treturn NULL; /* OK */\n"
      "\t\t}\n" +
      at(2, backtrack) +
      "\t}\n"
      "}\n";
  // A field-less attempt that fails keeps its position and lets the next
  // alternative be tried.
  const std::string nilAttempt =
      "if (strncmp(str, \"nil\", 3) == 0)\n"
      "{\n"
      "\t*x = Shape_new_nil(cx);\n"
      "\t{\n"
      "\t\tconst char *endptr = str + 3;\n"
      "\t\tif (cont0 == NULL) {\n"
      "\t\t\twhile (isspace((unsigned char)*endptr)) endptr++; /* skip white-spaces */\n"
      "\t\t\tif (*endptr == '\\0') {\n"
      "\t\t\t\treturn NULL; /* OK */\n"
      "\t\t\t}\n"
      "\t\t} else if (!isalnum((unsigned char)*endptr)) {\n"
      "\t\t\t/* call continuation */\n"
      "\t\t\tendptr = (*(const char *(**)(struct GC_context *, const char *, void *))cont0)(cx, endptr, cont0);\n"
      "\t\t\tif (endptr == NULL) {\n"
      "\t\t\t\treturn NULL; /* OK */\n"
      "\t\t\t}\n"
      "\t\t} /* else failed: need at least one space between words */\n" +
      at(2, backtrack) +
      "\t}\n"
      "}\n";
  // The lambda is called at once with ","; the 1 passed to strncmp is the postfix's byte length.
  const std::string postfixCheck = [](const char* postfix) {
    return std::string(kSkip) + "if (strncmp(str, \"" + postfix +
           "\", 1) != 0) {\n"
           "\treturn str; /* failed */\n"
           "} else {\n"
           "\tstr += 1;\n"
           "}\n";
  }(",");
  // m2 does not pop its own link. It passes its next link to int32_read, so Lastpostfix runs after
  // the second field. The field is written through cont_obj, because *x is not reachable from
  // here.
  const std::string m2Function =
      "const char *Shape_read_rect_m2(struct GC_context *cx, const char *str, void *cont0)\n"
      "{\n" +
      at(1, record(shapeRecord, "} *cont_casted = cont0;") + "assert(cont_casted->cont_f == Shape_read_rect_m2);\n" +
                kStackCheck + postfixCheck +
                "return int32_read(cx, str, &cont_casted->cont_obj->m1.m2, cont_casted->cont_cont);\n") +
      "}\n";
  // Lastpostfix takes the next link only after ')' has matched, then ends like any value, with no
  // word check.
  const std::string lastFunction =
      "const char *Shape_read_rect_Lastpostfix(struct GC_context *cx, const char *str, void *cont0)\n"
      "{\n" +
      at(1, record(shapeRecord, "} *cont_casted = cont0;") +
                "assert(cont_casted->cont_f == Shape_read_rect_Lastpostfix);\n" + kStackCheck + kSkip +
                "if (strncmp(str, \")\", 1) != 0) {\n"
                "\treturn str; /* failed */\n"
                "} else {\n"
                "\tstr += 1;\n"
                "}\n"
                "cont0 = cont_casted->cont_cont;\n" +
                callCont(false)) +
      "}\n";
  // The part also holds both continuation functions after the reader; it matches the order given
  // by the prototypes.
  EXPECT_EQ(emitText(kTagged).part("Shape.c", 5100, "TMread"),
            "const char *\n"
            "Shape_read(struct GC_context *cx, const char *str, union Shape **x, void *cont0)\n"
            "{\n"
            "\tconst char *maxendptr = str;\n" +
                at(1, stackGuard("Shape_read") + kSkip + parenWrapper("Shape_read", "union Shape *") + rectAttempt +
                          stringAttempt + nilAttempt + "return maxendptr; /* failed */\n") +
                "}\n" + m2Function + lastFunction);
}

// Literals and postfixes are compared byte for byte: escaped in the C
// string literal, counted unescaped.
TEST(ReadTagged, EscapedLiteralKeepsItsLength) {
  const auto text = emitText("Q ::= \"say\\\"\\\\\" int8 \"\\\\\\\"\" ;").part("Q.c", 5100, "TMread");
  ASSERT_TRUE(text.has_value());
  // The compare length is 5, counted on the unescaped bytes, not the 7 characters written.
  EXPECT_NE(text->find("\tif (strncmp(str, \"say\\\"\\\\\", 5) == 0)\n"), std::string::npos) << *text;
  // The postfix compare length is 2.
  EXPECT_NE(text->find("\tif (strncmp(str, \"\\\\\\\"\", 2) != 0) {\n"), std::string::npos) << *text;
}

// Elements whose reader may complete at more than one place (one literal
// begins the other), so the list reads them through the item record.
const char* kList = "Shapes ::= * Shape ; Shape ::= \"a\" | \"ab\" ;";

// Because "a" begins "ab", an element may finish in two places, so elements go through the item
// record and can be taken back.
TEST(ReadList, Reader) {
  const auto parts = emitText(kList);
  // Holder, filled flag and start position of the element that is being read.
  const std::string itemMembers =
      "struct Shapes *cont_obj;\nunion Shape *cont_item_holder;\nint cont_item_filled;\nconst char *cont_item_start;\n";
  // A list reader's signature follows the same pattern as the others: a pointer to the result
  // pointer and an untyped continuation.
  EXPECT_EQ(parts.part("Shapes.h", 110, "TMread"),
            "const char * Shapes_read(struct GC_context *cx, const char *str, struct Shapes **x, void *cont0);\n");
  // The reader reads the caller's record through cont_cont_chain only to look at parenflags.
  // Records from parenthesis wrappers have parenflags 0 and item records have 2, so a list
  // directly inside another list's element must be written in brackets. On '[' a bracket record
  // holding x and an item record with flags 2 are built, and the items are read from after '['.
  EXPECT_EQ(
      parts.part("Shapes.c", 5100, "TMread"),
      "const char *\n"
      "Shapes_read(struct GC_context *cx, const char *str, struct Shapes **x, void *cont0)\n"
      "{\n"
      "\tstruct cont_cont_chain {\n"
      "\t\tconst char *(*cont_f)(struct GC_context *, const char *, void *);\n"
      "\t\tstruct cont_cont_chain *cont_cont;\n"
      "\t\tint parenflags;\n"
      "\t} *cont_cont_chain = (struct cont_cont_chain *)cont0;\n" +
          at(1, stackGuard("Shapes_read")) + "\t*x = Shapes_new(cx);\n" + at(1, kSkip) + "\tif (*str == '[') {\n" +
          at(2, record("struct Shapes **cont_obj_ptr;\n",
                       "} cont_closebracket = {Shapes_read_bracket, cont0, 0, x},*cont1 = &cont_closebracket;") +
                    record(itemMembers,
                           "} cont_myself = {Shapes_read_myself, cont1, 2, *x, NULL, 0, NULL},*cont2 = &cont_myself;") +
                    "return Shapes_read_myself(cx, str + 1, cont2);\n") +
          "\t}\n"
          "\tif (cont_cont_chain != NULL && cont_cont_chain->parenflags != 0) {\n"
          "\t\t/* force brackets [...] around the list. */\n"
          "\t\treturn str; /* failed */\n"
          "\t} else {\n" +
          at(2, record(itemMembers, "} cont_myself = {Shapes_read_myself, cont0, 2, *x, NULL, 0, NULL};") +
                    "return Shapes_read_myself(cx, str, &cont_myself);\n") +
          "\t}\n"
          "}\n");
}

// The item function runs in two phases, marked by cont_item_filled. Phase one reads an element
// with this same record as its continuation. When the element completes, the element's reader
// calls back into phase two, which appends the element and reads on. If the rest fails, it takes
// the element out again, so the element's reader can try another way. For example, with "ab", "a"
// matches, "b" cannot start an element or end the text, "a" is taken out, and "ab" is tried.
TEST(ReadList, ItemAndBracketFunctions) {
  const auto parts = emitText(kList);
  // Key and name differ: the key says _myself without the type name, the function is
  // Shapes_read_myself.
  EXPECT_EQ(parts.part("Shapes.c", 499, "prototype for readcont _myself"),
            "const char *Shapes_read_myself(struct GC_context *cx, const char *str, void *cont0);\n");
  EXPECT_EQ(parts.part("Shapes.c", 499, "prototype for readcont bracket Shapes"),
            "const char *Shapes_read_bracket(struct GC_context *, const char *, void *);\n");
  // When the later text fails, the undo lowers chunk_num of the last chunk, which cont_obj->prev
  // points to. A chunk left empty that is not the list head is unlinked, and each changed link is
  // passed to GC_add_card. An element read from no text ends the list instead of being appended.
  EXPECT_EQ(parts.part("Shapes.c", 5000, "readcont _myself"),
            "const char *Shapes_read_myself(struct GC_context *cx, const char *str, void *cont0)\n"
            "{\n"
            "\t{\n" +
                at(2, "const char *endptr;\n" +
                          record("struct Shapes *cont_obj;\nunion Shape *cont_item_holder;\nint cont_item_filled;\n"
                                 "const char *cont_item_start;\n",
                                 "} *cont_casted = cont0;") +
                          "assert(cont_casted->cont_f == Shapes_read_myself);\n" + kStackCheck +
                          "if (cont_casted->cont_item_filled) {\n"
                          "\tstruct Shapes *last;\n"
                          "\tif (str == cont_casted->cont_item_start) {\n"
                          "\t\t/* an element read from no text would repeat without end: it ends the list */\n"
                          "\t\tcont0 = cont_casted->cont_cont;\n" +
                          at(2, callCont(true)) +
                          "\t}\n"
                          "\tShapes_add(cx, cont_casted->cont_obj, cont_casted->cont_item_holder);\n"
                          "\tcont_casted->cont_item_filled = 0;\n"
                          "\t/* read on; when that fails, take the element out again */\n"
                          "\tendptr = Shapes_read_myself(cx, str, cont0);\n"
                          "\tif (endptr != NULL) {\n"
                          "\t\tlast = cont_casted->cont_obj->prev;\n"
                          "\t\tlast->chunk_num--;\n"
                          "\t\tif (last->chunk_num == 0 && last != cont_casted->cont_obj) {\n"
                          "\t\t\tlast->prev->next = cont_casted->cont_obj;\n"
                          "\t\t\tGC_add_card(cx, last->prev, cont_casted->cont_obj);\n"
                          "\t\t\tcont_casted->cont_obj->prev = last->prev;\n"
                          "\t\t\tGC_add_card(cx, cont_casted->cont_obj, last->prev);\n"
                          "\t\t}\n"
                          "\t}\n"
                          "\treturn endptr;\n"
                          "}\n" +
                          kSkip +
                          "cont_casted->cont_item_filled = 1;\n"
                          "cont_casted->cont_item_start = str;\n"
                          "/* use current continuation (don't push new cont to avoid backtrack) */\n"
                          "endptr = Shape_read(cx, str, &cont_casted->cont_item_holder, cont0);\n"
                          "if (endptr == str) {\n"
                          "\t/* there are no more item: pop continuation */\n"
                          "\tcont0 = cont_casted->cont_cont;\n" +
                          at(1, callCont(true)) +
                          "} else {\n"
                          "\treturn endptr;\n"
                          "}\n") +
                "\t}\n"
                "}\n");
  // The bracket function takes its next link, needs ']' after white space and ends the value with
  // no word check.
  EXPECT_EQ(parts.part("Shapes.c", 5001, "readcont bracket Shapes"),
            "const char *Shapes_read_bracket(struct GC_context *cx, const char *str, void *cont0)\n"
            "{\n" +
                at(1, record("struct Shapes *cont_obj;\n", "} *cont_casted = cont0;") +
                          "assert(cont_casted->cont_f == Shapes_read_bracket);\n" + kStackCheck +
                          "cont0 = cont_casted->cont_cont;\n" + kSkip +
                          "if (*str != ']') {\n"
                          "\treturn str; /* failed */\n"
                          "}\n"
                          "str++;\n" +
                          callCont(false)) +
                "}\n");
}

// A list has no parenthesised form; its continuation functions are
// declared before they are defined, and both before the reader.
TEST(ReadList, PartsOfTheListFile) {
  // The keys come in order of their numbers, and no parenthesis function appears, since a list has
  // none.
  const auto parts = emitText(kList);
  EXPECT_EQ(parts.keys("Shapes.c"),
            (std::vector<std::string>{"2 include assert", "2 include ctype", "2 include reader stack budget",
                                      "499 prototype for readcont _myself", "499 prototype for readcont bracket Shapes",
                                      "5000 readcont _myself", "5001 readcont bracket Shapes", "5100 TMread",
                                      "5100 TMshow", "5100 TMshowappend"}));
}

// Elements that read in one way at most (integers here) are read in a
// loop: each element's reader gets a record that notes where the element
// ended and returns at once, and the item function appends and reads on, so
// a list of any length takes the stack of one element.
TEST(ReadList, OneWayElementsReadInALoop) {
  // One-way elements add a single part, the element function, with its prototype at 499 and its
  // definition at 5000.
  const auto parts = emitText("Ints ::= * int16 ;");
  EXPECT_EQ(
      parts.keys("Ints.c"),
      (std::vector<std::string>{"2 include assert", "2 include ctype", "2 include reader stack budget",
                                "499 prototype for readcont _myself", "499 prototype for readcont bracket Ints",
                                "499 prototype for readcont element", "5000 readcont _myself", "5000 readcont element",
                                "5001 readcont bracket Ints", "5100 TMread", "5100 TMshow", "5100 TMshowappend"}));
  // The item record is set up with 0 for the holder, since the holder here is a short rather than
  // a pointer.
  const auto reader = parts.part("Ints.c", 5100, "TMread");
  ASSERT_TRUE(reader.has_value());
  EXPECT_NE(reader->find("\t\t} cont_myself = {Ints_read_myself, cont0, 2, *x, 0, 0, NULL};\n"), std::string::npos)
      << *reader;
  // The only member besides the common three: where the element ended.
  const std::string elementRecord = "const char *cont_end;\n";
  EXPECT_EQ(parts.part("Ints.c", 499, "prototype for readcont element"),
            "const char *Ints_read_element(struct GC_context *, const char *, void *);\n");
  // The element function does not continue the read. It notes the end and returns NULL, so
  // int16_read reports success and the loop learns where the element stopped.
  EXPECT_EQ(parts.part("Ints.c", 5000, "readcont element"),
            "const char *Ints_read_element(struct GC_context *cx, const char *str, void *cont0)\n"
            "{\n" +
                at(1, record(elementRecord, "} *cont_casted = cont0;") +
                          "assert(cont_casted->cont_f == Ints_read_element);\n" + kStackCheck +
                          "cont_casted->cont_end = str;\n"
                          "return NULL; /* the element is complete: the list reads on */\n") +
                "}\n");
  // Each pass uses a fresh element record with no next link and parenflags 2. If the element's
  // reader returns str, there are no more items. Any other non-NULL result is a failure, returned
  // as is, since a one-way element has nothing to try instead. An element that read no text ends
  // the list. Otherwise the value goes into the last chunk while it has room, or through Ints_add.
  // After the loop the list's own link is popped.
  EXPECT_EQ(parts.part("Ints.c", 5000, "readcont _myself"),
            "const char *Ints_read_myself(struct GC_context *cx, const char *str, void *cont0)\n"
            "{\n"
            "\t{\n" +
                at(2, "const char *endptr;\n" +
                          record("struct Ints *cont_obj;\nshort cont_item_holder;\nint cont_item_filled;\n"
                                 "const char *cont_item_start;\n",
                                 "} *cont_casted = cont0;") +
                          "assert(cont_casted->cont_f == Ints_read_myself);\n" + kStackCheck + "for (;;) {\n" +
                          at(1, record(elementRecord, "} cont_element = {Ints_read_element, NULL, 2, NULL};") +
                                    "struct Ints *last;\n" + kSkip +
                                    "endptr = int16_read(cx, str, &cont_casted->cont_item_holder, &cont_element);\n"
                                    "if (endptr == str) {\n"
                                    "\tbreak; /* there are no more items */\n"
                                    "}\n"
                                    "if (endptr != NULL) {\n"
                                    "\treturn endptr; /* failed */\n"
                                    "}\n"
                                    "if (cont_element.cont_end == str) {\n"
                                    "\tbreak; /* an element read from no text would repeat without end: it ends the "
                                    "list */\n"
                                    "}\n"
                                    "last = cont_casted->cont_obj->prev;\n"
                                    "if (last->chunk_num < Ints_CONTAINER_CHUNK_SIZE) {\n"
                                    "\tlast->m1[last->chunk_num++] = cont_casted->cont_item_holder;\n"
                                    "} else {\n"
                                    "\tInts_add(cx, cont_casted->cont_obj, cont_casted->cont_item_holder);\n"
                                    "}\n"
                                    "str = cont_element.cont_end;\n") +
                          "}\n"
                          "/* pop continuation */\n"
                          "cont0 = cont_casted->cont_cont;\n" +
                          callCont(true)) +
                "\t}\n"
                "}\n");
}

// The loop appends an element that is a collected object into the last
// chunk with the write barrier that the append method would record.
TEST(ReadList, LoopAppendsObjectsWithTheirBarrier) {
  // The element type is string, so a collected object is appended on the loop's fast path.
  const auto parts = emitText("Names ::= * string ;");
  // The fast path appears at three TABs because it sits inside the function's block and the for
  // loop.
  const auto item = parts.part("Names.c", 5000, "readcont _myself");
  ASSERT_TRUE(item.has_value());
  // Unlike the int16 loop, the direct chunk store is followed by GC_add_card for the stored
  // object; the full-chunk case still goes through Names_add.
  EXPECT_NE(item->find("\t\t\tif (last->chunk_num < Names_CONTAINER_CHUNK_SIZE) {\n"
                       "\t\t\t\tlast->m1[last->chunk_num++] = cont_casted->cont_item_holder;\n"
                       "\t\t\t\tGC_add_card(cx, last, cont_casted->cont_item_holder);\n"
                       "\t\t\t} else {\n"
                       "\t\t\t\tNames_add(cx, cont_casted->cont_obj, cont_casted->cont_item_holder);\n"
                       "\t\t\t}\n"),
            std::string::npos)
      << *item;
}

// Which element types read in one way: a tagged type whose literals do not
// begin one another and whose fields read in one way (also through
// self-reference), strings and lists of such; not a type with two
// alternatives of one literal, or with an empty literal beside another.
TEST(ReadList, WhichElementsReadInALoop) {
  // The loop cases: strings; a tagged type whose fields read in one way through itself and the
  // list; a list of such lists; a single empty literal. The item-record cases: two alternatives
  // with the same literal; an empty literal beside "b", which it begins; and "in" beginning "int"
  // in a field type reached through T.
  const std::pair<const char*, bool> cases[] = {
      {"L ::= * string ;", true},
      {"L ::= * T ; T ::= \"a\" int8 | \"b\" T | \"c\" L ;", true},
      {"L ::= * M ; M ::= * T ; T ::= \"x\" ;", true},
      {"L ::= * T ; T ::= \"\" ;", true},
      {"L ::= * T ; T ::= \"a\" | \"a\" int8 ;", false},
      {"L ::= * T ; T ::= \"\" | \"b\" ;", false},
      {"L ::= * T ; T ::= \"x\" U ; U ::= \"in\" | \"int\" ;", false},
  };
  // Whether the element function is generated tells which way the list reads.
  for (const auto& [definitions, loop] : cases)
    EXPECT_EQ(emitText(definitions).part("L.c", 5000, "readcont element").has_value(), loop) << definitions;
}

// The stack budget: documented macros and the declarations in 00PrimInt.h,
// the thread-local variables in 00PrimInt.c.
TEST(ReadStack, BudgetDeclarations) {
  // The depth is the absolute distance from the base frame, so it holds whichever way the stack
  // grows. The default budget is 4 * 1024 * 1024 = 4194304 bytes. READER_STACK_USED_UP stays true
  // once a failure is noted, so every reader on the way back returns at once. It sets the failure
  // inside the condition and tests it against NULL, so the first time over budget also reads as
  // true.
  const auto parts = emitText("");
  EXPECT_EQ(parts.part("00PrimInt.h", 100, "reader stack budget"),
            "/*\n"
            " * The readers (<Type>_read) read nested values and list elements through\n"
            " * nested C calls. READER_STACK_BUDGET bounds the bytes of C stack that\n"
            " * one read may take, counted from the frame of the outermost reader call\n"
            " * of the thread: where a read would take more, it fails at the position\n"
            " * reached there. The default leaves room within an 8 MB stack, also under\n"
            " * AddressSanitizer; a program that reads on a smaller stack (a thread)\n"
            " * builds the library with a smaller budget (-DREADER_STACK_BUDGET=bytes).\n"
            " */\n"
            "#ifndef READER_STACK_BUDGET\n"
            "#define READER_STACK_BUDGET (4ul * 1024 * 1024)\n"
            "#endif\n"
            "#if defined(__GNUC__)\n"
            "#define READER_STACK_HERE() ((const char *)__builtin_frame_address(0))\n"
            "#else\n"
            "#define READER_STACK_HERE() ((const char *)&cx)\n"
            "#endif\n"
            "#define READER_STACK_DEPTH() \\\n"
            "\t(reader_stack_base > READER_STACK_HERE() ? (unsigned long)(reader_stack_base - READER_STACK_HERE()) \\\n"
            "\t                                         : (unsigned long)(READER_STACK_HERE() - reader_stack_base))\n"
            "/* true once the read has used up its budget; the first time notes `pos` */\n"
            "#define READER_STACK_USED_UP(pos) \\\n"
            "\t(reader_stack_failure != NULL || \\\n"
            "\t (READER_STACK_DEPTH() > READER_STACK_BUDGET && (reader_stack_failure = (pos)) != NULL))\n"
            "/* the frame of the outermost reader call of this thread, NULL outside reads */\n"
            "extern __thread const char *reader_stack_base;\n"
            "/* where the current read ran out of stack, NULL while it has not */\n"
            "extern __thread const char *reader_stack_failure;\n");
  // The definitions use order 498, just before the prototypes at 499. Being thread-local, each
  // thread measures its own read from its own base.
  EXPECT_EQ(parts.part("00PrimInt.c", 498, "reader stack base"),
            "__thread const char *reader_stack_base;\n"
            "__thread const char *reader_stack_failure;\n");
}

}  // namespace
}  // namespace kelvarn
