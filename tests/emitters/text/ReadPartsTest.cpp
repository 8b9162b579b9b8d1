// Golden checks of the readers: the integer and string readers, the reader
// machine in the integer files, the dispatch tables and states of a tagged
// step, and the step of a list.
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
#include "tests/emitters/text/TextTestSupport.hpp"

extern const std::string_view kelvarn_text_TextRead_c;
extern const std::string_view kelvarn_text_TextRead_h;

namespace kelvarn {
namespace {

using testing::emitText;

// Each integer type limits the magnitude by its sign to the range of its
// own width (of the C type for int and uint); an unsigned number may carry
// a minus sign only before 0. Below 32 bits the magnitude is compared after
// each step; for 64 bits and plain int and uint, whose width may be 64, the
// step is checked before it is taken, so the magnitude never wraps.
TEST(ReadInteger, RangeOfEveryType) {
  const auto parts = emitText("");
  const std::string afterStep = "\t\tif (magnitude > limit) {\n";
  const std::string beforeStep = "\t\tif (magnitude > limit / 10 || limit - magnitude * 10 < digit) {\n";
  const struct {
    const char* type;
    const char* limit;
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
  for (const auto& c : cases) {
    const auto reader = parts.part("00PrimInt.c", slot::kDefinition, std::string("TMread") + c.type + "at");
    ASSERT_TRUE(reader.has_value()) << c.type;
    EXPECT_NE(reader->find(c.limit), std::string::npos) << *reader;
    EXPECT_NE(reader->find(c.check), std::string::npos) << *reader;
    const bool isSigned = c.type[0] == 'i';
    EXPECT_NE(reader->find(isSigned ? "\t*x = negative && magnitude != 0 ? -1 - (long long)(magnitude - 1) : "
                                      "(long long)magnitude;\n"
                                    : "\t*x = magnitude;\n"),
              std::string::npos)
        << *reader;
  }
}

// An integer read in place: parentheses counted around it, no letter or
// digit right after it. The public reader reads one value and then only
// white space.
TEST(ReadInteger, InPlaceAndWholeText) {
  const auto parts = emitText("");
  EXPECT_EQ(parts.part("00PrimInt.h", slot::kPrototype, "TMreadint16at"),
            "const char * int16_read_at(struct GC_context *cx, const char *p, short *x, const char **furthest);\n");
  const auto at = parts.part("00PrimInt.c", slot::kDefinition, "TMreadint16at");
  ASSERT_TRUE(at.has_value());
  for (const char* piece : {
           "\tunsigned long parens = 0;\n"
           "\t(void)cx;\n"
           "\tTEXTREAD_SKIP(p);\n"
           "\twhile (*p == '(') {\n"
           "\t\tparens++;\n"
           "\t\tp++;\n"
           "\t\tTEXTREAD_SKIP(p);\n"
           "\t}\n",
           "\tp = end;\n"
           "\tif (TEXTREAD_IS_WORD(*p)) {\n"
           "\t\tTEXTREAD_NOTE(furthest, p);\n"
           "\t\treturn NULL; /* failed: need at least one space between words */\n"
           "\t}\n"
           "\tfor (; parens != 0; parens--) {\n"
           "\t\tTEXTREAD_SKIP(p);\n"
           "\t\tif (*p != ')') {\n"
           "\t\t\tTEXTREAD_NOTE(furthest, p);\n"
           "\t\t\treturn NULL; /* failed */\n"
           "\t\t}\n"
           "\t\tp++;\n"
           "\t}\n"
           "\treturn p;\n"
           "}\n",
       })
    EXPECT_NE(at->find(piece), std::string::npos) << piece << "\nin\n" << *at;
  EXPECT_EQ(parts.part("00PrimInt.c", slot::kDefinition, "TMreadint16"),
            "const char *\n"
            "int16_read(struct GC_context *cx, const char *str, short *x, void *cont0)\n"
            "{\n"
            "\tconst char *furthest = str;\n"
            "\tconst char *p = int16_read_at(cx, str, x, &furthest);\n"
            "\t(void)cont0;\n"
            "\tif (p != NULL) {\n"
            "\t\tTEXTREAD_SKIP(p);\n"
            "\t\tif (*p == '\\0') {\n"
            "\t\t\treturn NULL; /* OK */\n"
            "\t\t}\n"
            "\t\tTEXTREAD_NOTE(&furthest, p);\n"
            "\t}\n"
            "\treturn furthest; /* failed */\n"
            "}\n");
}

TEST(ReadString, InPlacePieces) {
  const auto parts = emitText("");
  EXPECT_EQ(parts.part("QLstring.h", slot::kPrototype, "TMreadat"),
            "const char * QLstring_read_at(struct GC_context *cx, const char *p, struct QLstring **x, const char "
            "**furthest);\n");
  const auto text = parts.part("QLstring.c", slot::kDefinition, "TMreadat");
  ASSERT_TRUE(text.has_value());
  for (const char* line : {
           "\tif (*p != '\"') {\n\t\tTEXTREAD_NOTE(furthest, p);\n\t\treturn NULL; /* failed */\n\t}\n",
           "\t*x = QLstring_new(cx);\n",
           "QLstring_add_chararray(cx, tail, lastpos, p - lastpos);\n",
           "\t\t\tTEXTREAD_NOTE(furthest, p - 1);\n\t\t\treturn NULL; /* premature end of string */\n",
           "QLstring_add_chararray(cx, tail, \"\\v\", 1);\n",
           "QLstring_add_chararray(cx, tail, \"\\\"\", 1);\n",
           "QLstring_add_chararray(cx, tail, \"\\\\\", 1);\n",
           "QLstring_add_chararray(cx, tail, &octbuf, 1);\n",
           "/* merely ignore '\\' */\n",
           "\t\tTEXTREAD_NOTE(furthest, p);\n\t\treturn NULL; /* un-quoted string */\n",
           "\t\twhile (tail->next != NULL) tail = tail->next;\n\t\tlastpos = p + 1;\n",
       })
    EXPECT_NE(text->find(line), std::string::npos) << line;
  EXPECT_TRUE(parts.part("QLstring.c", slot::kDefinition, "TMread").has_value());
}

// The text of a fixed file as the emission writes it: line by line, each
// ending in a line feed.
std::string asWritten(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

// The machine stands once in the integer files, whatever the types; every
// reader's source includes the integer header.
TEST(ReadMachine, FixedTextInTheIntegerFiles) {
  const auto parts = emitText("T ::= \"t\" ;\nTs ::= * T ;");
  EXPECT_EQ(parts.part("00PrimInt.h", slot::kDeclarations, "text reader"), asWritten(kelvarn_text_TextRead_h));
  EXPECT_EQ(parts.part("00PrimInt.c", slot::kReaderGlobals, "text reader"), asWritten(kelvarn_text_TextRead_c));
  EXPECT_EQ(parts.count("00PrimInt.h", "text reader"), 1u);
  EXPECT_EQ(parts.count("00PrimInt.c", "text reader"), 1u);
  for (const char* source : {"T.c", "Ts.c", "QLstring.c", "00PrimInt.c"})
    EXPECT_EQ(parts.part(source, 2, "include reader machine"), "#include \"00PrimInt.h\"\n") << source;
}

// The dispatch of a tagged step: the alternatives with their literals as
// matched, whether each ends a word, what may follow the literals that
// begin one another ("<" and "<="; "in" is never taken from the front of
// "int"), and whether a later alternative may stand where one does (after
// "<" and "in", but nothing after "<=" and "int"); the alternatives by
// first character, an alternative without literal where its field may
// begin.
TEST(ReadTagged, DispatchTables) {
  const auto parts = emitText(
      "T ::= [TagNaming = lt] \"<\" int32 | [TagNaming = le] \" <=\" int32 | [TagNaming = kin] \"in\"\n"
      "    | [TagNaming = kint] \"int\" | [TagNaming = w] string ;");
  EXPECT_EQ(parts.part("T.c", slot::kReadcontDispatchPrototype, "read tables"),
            "static const unsigned char T_read_set0[32] = {0, 0, 0, 0, 0, 41, 255, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};\n"
            "/* the alternatives as the dispatch sees them: literal, its length, whether it ends a word, what may "
            "follow, whether no other may stand where it does */\n"
            "static const struct textread_alt T_read_alternatives[] = {\n"
            "\t{\"<\", 1, 0, T_read_set0, 0},\n"
            "\t{\"<=\", 2, 0, T_read_set0, 1},\n"
            "\t{\"in\", 2, 1, NULL, 0},\n"
            "\t{\"int\", 3, 1, NULL, 1},\n"
            "\t{\"\", 0, 0, NULL, 0},\n"
            "};\n"
            "static unsigned int T_read_candidates(const char *p, const unsigned short **list)\n"
            "{\n"
            "\tstatic const unsigned short lists[] = {4, 0, 1, 2, 3, 0};\n"
            "\tswitch ((unsigned char)*p) {\n"
            "\tcase '\"':\n"
            "\tcase '(':\n"
            "\t\t*list = lists + 0;\n"
            "\t\treturn 1;\n"
            "\tcase '<':\n"
            "\t\t*list = lists + 1;\n"
            "\t\treturn 2;\n"
            "\tcase 'i':\n"
            "\t\t*list = lists + 3;\n"
            "\t\treturn 2;\n"
            "\tdefault:\n"
            "\t\t*list = lists + 0;\n"
            "\t\treturn 0;\n"
            "\t}\n"
            "}\n");
}

// A nested field is read by its own step, after which the step goes on at
// a state of its own; the last field without postfix passes on whether the
// value ends a list element. Integers and strings are read in place, and so
// is NULL where the field's type can read it as nothing but its absent
// value (P), not where it is a list (Ps: an element).
TEST(ReadTagged, NestedFieldsGoOnAtTheirStates) {
  const auto parts = emitText("P ::= \"p\" int8 P \",\" Ps | \"q\" ;\nPs ::= * P ;");
  const auto step = parts.part("P.c", slot::kReadcontDefinitions, "read step");
  ASSERT_TRUE(step.has_value());
  for (const char* piece : {
           "\tswitch (r->state) {\n"
           "\tcase 1:\n"
           "\t\tgoto retry;\n"
           "\tcase 4:\n"
           "\t\tgoto after_0_2;\n"
           "\tcase 5:\n"
           "\t\tgoto after_0_3;\n"
           "\tdefault:\n"
           "\t\tbreak;\n"
           "\t}\n",
           "\talternative_0: /* p */\n"
           "\tobj = P_new_p(cx);\n"
           "\tf->obj = obj;\n"
           "\tp += 1;\n"
           "\tp = int8_read_at(cx, p, &obj->m1.m1, &r->furthest);\n"
           "\tif (p == NULL) {\n"
           "\t\ttextread_backtrack(r);\n"
           "\t\treturn;\n"
           "\t}\n"
           "\tif (textread_absent(r, f, p)) {\n"
           "\t\tgoto after_0_2;\n"
           "\t}\n"
           "\ttextread_call(r, p, P_read_step, P_read_step, 4, 0, 1);\n"
           "\treturn;\n"
           "\tafter_0_2:\n"
           "\tobj = f->obj;\n"
           "\tobj->m1.m2 = r->value;\n"
           "\tif (r->height > f->height) {\n"
           "\t\tf = textread_writable(r);\n"
           "\t\tf->height = r->height;\n"
           "\t}\n"
           "\tp = r->pos;\n"
           "\tTEXTREAD_SKIP(p);\n"
           "\tif (*p != ',') {\n"
           "\t\ttextread_fail(r, p);\n"
           "\t\treturn;\n"
           "\t}\n"
           "\tp += 1;\n"
           "\ttextread_call(r, p, Ps_read_step, P_read_step, 5, f->flags & TEXTREAD_TAIL, 1);\n"
           "\treturn;\n",
       })
    EXPECT_NE(step->find(piece), std::string::npos) << piece << "\nin\n" << *step;
  EXPECT_EQ(parts.part("P.c", slot::kReadcontPrototypes, "prototype for read step Ps"),
            "void Ps_read_step(struct textread *r);\n");
  EXPECT_EQ(parts.part("Ps.c", slot::kReadcontPrototypes, "prototype for read step P"),
            "void P_read_step(struct textread *r);\n");
}

// A list puts its end back as it was when the machine goes back to a
// choice point made after the list began.
TEST(ReadList, RestoreAndAppend) {
  const auto parts = emitText("Is ::= * int16 ;\nTs ::= * T ;\nT ::= \"t\" ;");
  EXPECT_EQ(parts.part("Is.c", slot::kReadcontDispatchPrototype, "read restore"),
            "static void Is_read_restore(struct GC_context *cx, void *base, void *last, int count)\n"
            "{\n"
            "\tstruct Is *b = base;\n"
            "\tstruct Is *l = last;\n"
            "\tl->chunk_num = count;\n"
            "\tif (l->next != b) {\n"
            "\t\tl->next = b;\n"
            "\t\tGC_add_card(cx, l, b);\n"
            "\t\tb->prev = l;\n"
            "\t\tGC_add_card(cx, b, l);\n"
            "\t}\n"
            "}\n");
  const auto ints = parts.part("Is.c", slot::kReadcontDefinitions, "read step");
  ASSERT_TRUE(ints.has_value());
  EXPECT_NE(ints->find("\t\tif (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '(')) {\n"
                       "\t\t\tbreak;\n"
                       "\t\t}\n"
                       "\t\tp = int16_read_at(cx, p, &v, &r->furthest);\n"),
            std::string::npos)
      << *ints;
  const auto tagged = parts.part("Ts.c", slot::kReadcontDefinitions, "read step");
  ASSERT_TRUE(tagged.has_value());
  EXPECT_NE(tagged->find("\tlast = obj->prev;\n"
                         "\tTEXTREAD_KEEP_LIST(r, f, Ts_read_restore, obj, last, last->chunk_num);\n"
                         "\tif (last->chunk_num < Ts_CONTAINER_CHUNK_SIZE) {\n"
                         "\t\tlast->m1[last->chunk_num++] = r->value;\n"
                         "\t\tGC_add_card(cx, last, r->value);\n"
                         "\t} else {\n"
                         "\t\tTs_add(cx, obj, r->value);\n"
                         "\t}\n"),
            std::string::npos)
      << *tagged;
  EXPECT_NE(tagged->find("\ttextread_call(r, p, T_read_step, Ts_read_step, 1, TEXTREAD_TAIL | TEXTREAD_ELEMENT, 1);\n"),
            std::string::npos)
      << *tagged;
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
    const auto step = parts.part("Ts.c", slot::kReadcontDefinitions, "read step");
    ASSERT_TRUE(step.has_value()) << c.definitions;
    EXPECT_EQ(step->find(shortcut) != std::string::npos, c.ends) << c.definitions << "\nin\n" << *step;
  }
}

}  // namespace
}  // namespace kelvarn
