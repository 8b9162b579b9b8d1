/*
 * Printing and reading back the values of text.kv.
 *
 * First a table of texts: each is read as a value of one type, and the
 * reader must succeed and the value print as stated, or fail at the stated
 * offset. Then values built in C are printed, their text is read back, and
 * the value read must equal the original and print the same text.
 *
 * Prints "text user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "Alt.h"
#include "AOne.h"
#include "Alts.h"
#include "Expr.h"
#include "Grid.h"
#include "Ints.h"
#include "Kw.h"
#include "Maybes.h"
#include "Op.h"
#include "Pl.h"
#include "Ops.h"
#include "Names.h"
#include "Quoted.h"
#include "Shape.h"
#include "Shapes.h"
#include "Sum.h"
#include "Titled.h"
#include "Unit.h"
#include "Units.h"
#include "Wide.h"
#include "Wr.h"
#include "text_buffer.h"

static struct GC_context *cx;
static int failures;

#define CHECK(cond, ...)                                 \
	do {                                             \
		if (!(cond)) {                           \
			failures++;                      \
			printf("line %d: ", __LINE__);   \
			printf(__VA_ARGS__);             \
			printf("\n");                    \
		}                                        \
	} while (0)

/* The text of a printed value (printed values hold no NUL byte). */
static char *text_of(struct QLstring *s, char *buf, size_t size)
{
	QLstring_to_cstring(cx, s, buf, (SSIZE_T)size);
	return buf;
}

/* The integers first: every kind from STRING on is held by pointer. */
enum kind { INT8, INT32, INT64, UINT32, UINT64, STRING, SHAPE, SHAPES, NAMES, INTS, GRID, WIDE, QUOTED, ALTS, MAYBES, OP, OPS, KW, UNIT, UNITS,
	EXPR, SUM, AONE, PL, WR, TITLED };

/* Whether the last failed read_show of a value held by pointer (a string,
 * a tagged value or a list) left anything but NULL in the target. */
static int failed_read_kept_value;

/* Reads `text` as a value of `kind` (the unused fourth argument NULL);
 * on success stores the printed value in *shown and the length in
 * *length (the element count of a list, else 0). */
static const char *read_show(enum kind kind, const char *text, struct QLstring **shown, int *length)
{
	const char *r = NULL;

	*shown = NULL;
	*length = 0;
	failed_read_kept_value = 0;
#define READ_SHOW(T, ctype, init)                              \
	{                                                      \
		ctype v = init;                                \
		r = T##_read(cx, text, &v, NULL);              \
		if (r == NULL) {                               \
			*shown = T##_show(cx, v);              \
		} else {                                       \
			failed_read_kept_value = kind >= STRING && v != init; \
		}                                              \
		break;                                         \
	}
#define READ_SHOW_LIST(T)                                      \
	{                                                      \
		struct T *v = NULL;                            \
		r = T##_read(cx, text, &v, NULL);              \
		if (r == NULL) {                               \
			*shown = T##_show(cx, v);              \
			*length = T##_length(cx, v);           \
		} else {                                       \
			failed_read_kept_value = v != NULL;    \
		}                                              \
		break;                                         \
	}
	switch (kind) {
	case INT8: READ_SHOW(int8, signed char, 0)
	case INT32: READ_SHOW(int32, long, 0)
	case INT64: READ_SHOW(int64, long long, 0)
	case UINT32: READ_SHOW(uint32, unsigned long, 0)
	case UINT64: READ_SHOW(uint64, unsigned long long, 0)
	case STRING: READ_SHOW(QLstring, struct QLstring *, NULL)
	case SHAPE: READ_SHOW(Shape, union Shape *, NULL)
	case WIDE: READ_SHOW(Wide, union Wide *, NULL)
	case QUOTED: READ_SHOW(Quoted, union Quoted *, NULL)
	case SHAPES: READ_SHOW_LIST(Shapes)
	case NAMES: READ_SHOW_LIST(Names)
	case INTS: READ_SHOW_LIST(Ints)
	case GRID: READ_SHOW_LIST(Grid)
	case ALTS: READ_SHOW_LIST(Alts)
	case MAYBES: READ_SHOW_LIST(Maybes)
	case OP: READ_SHOW(Op, union Op *, NULL)
	case OPS: READ_SHOW_LIST(Ops)
	case KW: READ_SHOW(Kw, union Kw *, NULL)
	case UNIT: READ_SHOW(Unit, union Unit *, NULL)
	case UNITS: READ_SHOW_LIST(Units)
	case EXPR: READ_SHOW(Expr, union Expr *, NULL)
	case SUM: READ_SHOW(Sum, union Sum *, NULL)
	case AONE: READ_SHOW(AOne, union AOne *, NULL)
	case PL: READ_SHOW(Pl, union Pl *, NULL)
	case WR: READ_SHOW(Wr, union Wr *, NULL)
	case TITLED: READ_SHOW(Titled, union Titled *, NULL)
	}
	return r;
}

struct read_case {
	enum kind kind;
	const char *text;
	int fail_at;       /* offset of the failure, -1: the read succeeds */
	const char *shown; /* the printed value after a successful read */
	int length;        /* element count of a list read */
};

static const struct read_case read_cases[] = {
	/* integers, blanks and parentheses */
	{INT32, "7", -1, "7", 0},
	{INT32, "  7  ", -1, "7", 0},
	{INT32, "(7)", -1, "7", 0},
	{INT32, "( ( 7 ) )", -1, "7", 0},
	{INT32, "(7", 2, NULL, 0},
	{INT32, "(7))", 3, NULL, 0},
	{INT32, "7 x", 2, NULL, 0},
	{INT32, "()", 1, NULL, 0},
	{INT32, "-12", -1, "-12", 0},
	{INT8, "300", 0, NULL, 0}, /* out of range: fails where the number begins */
	{INT8, "-", 0, NULL, 0},
	{INT8, "0x10", 1, NULL, 0},
	{UINT32, "-1", 0, NULL, 0},
	{INT64, "-9223372036854775808", -1, "-9223372036854775808", 0},
	{UINT64, "18446744073709551615", -1, "18446744073709551615", 0},
	/* strings */
	{STRING, "\"\"", -1, " \"\"", 0},
	{STRING, "  x", 2, NULL, 0},
	{STRING, "", 0, NULL, 0},
	{STRING, "\"abc", 4, NULL, 0},
	{STRING, "\"ab\\", 3, NULL, 0},
	{STRING, "\"\\1\\11\\111\"", -1, " \"\\001\\tI\"", 0},
	{STRING, "\"\\1111\"", -1, " \"I1\"", 0},
	{STRING, "\"\\18\"", -1, " \"\\0018\"", 0},
	{STRING, "\"\\400\"", -1, " \"\\0\"", 0},
	{STRING, "\"\\q\"", -1, " \"q\"", 0},
	{STRING, "\"a\\\"b\\\\c\\n\"", -1, " \"a\\\"b\\\\c\\n\"", 0},
	{STRING, "( \"x\" )", -1, " \"x\"", 0},
	{STRING, "\"x\"y", 3, NULL, 0},
	/* tagged values */
	{SHAPE, "rect 3,4)", -1, "rect 3,4)", 0},
	/* a literal that ends in a letter is not taken from the front of a word */
	{SHAPE, "rect3 , 4 )", 4, NULL, 0},
	{SHAPE, "((rect 3,4)))", -1, "rect 3,4)", 0},
	{SHAPE, "circle 5", -1, "circle 5 ", 0},
	{SHAPE, "circle 5x", 8, NULL, 0},
	{SHAPE, "nil", -1, "nil ", 0},
	{SHAPE, "nilx", 3, NULL, 0},
	{SHAPE, "named \"hi\"", -1, "named  \"hi\" ", 0},
	{SHAPE, "named\"hi\"", -1, "named  \"hi\" ", 0},
	/* a field's string with escapes, converted from its token */
	{SHAPE, "named \"\\101\\tb\\\"c\\q\"", -1, "named  \"A\\tb\\\"cq\" ", 0},
	{SHAPE, "pair nil circle 2", -1, "pair nil  circle 2  ", 0},
	{SHAPE, "pair pair nil nil rect 1,2)", -1, "pair pair nil  nil   rect 1,2) ", 0},
	{SHAPE, "rect 1,2", 8, NULL, 0},
	{SHAPE, "rect 1;2)", 6, NULL, 0},
	{SHAPE, "square", 0, NULL, 0},
	{SHAPE, "  square", 2, NULL, 0}, /* the word no alternative begins with */
	{WIDE, "wide -1 -2 -3 -4 -5 1 2 3 4 5", -1, "wide -1 -2 -3 -4 -5 1 2 3 4 5 ", 0},
	{WIDE, "wide -1 -2 -3 -4 -5 1 2 3 4", 27, NULL, 0},
	/* where a state expects one token above all (an integer, a string, a
	 * single literal), that token read as every other: running into a
	 * letter or digit, cut short, a sign without digits, a postfix taken
	 * from the front of a word, a literal spelled short */
	{WIDE, "widex -1 -2 -3 -4 -5 1 2 3 4 5", 4, NULL, 0},
	{WIDE, "wide1 -2 -3 -4 -5 1 2 3 4 5 6", 4, NULL, 0},
	{WIDE, "wide -1 -2x -3 -4 -5 1 2 3 4 5", 10, NULL, 0},
	{WIDE, "wide -1 - -3 -4 -5 1 2 3 4 5", 8, NULL, 0},
	{WIDE, "wide -1 -2 -3 -4 -5 1 2 3 4 +5", -1, "wide -1 -2 -3 -4 -5 1 2 3 4 5 ", 0},
	/* parentheses between tokens that a state tries first, read on after
	 * them as before them; a failure inside them or after them */
	{WIDE, "wide -1 (-2) -3 -4 -5 1 2 3 4 5", -1, "wide -1 -2 -3 -4 -5 1 2 3 4 5 ", 0},
	{WIDE, "wide -1 ((-2)) -3 -4 -5 (1) 2 3 4 5", -1, "wide -1 -2 -3 -4 -5 1 2 3 4 5 ", 0},
	{WIDE, "wide -1 (-2 -3) -4 -5 1 2 3 4 5", 14, NULL, 0},
	{WIDE, "wide -1 (-2) -3x -4 -5 1 2 3 4 5", 15, NULL, 0},
	{SHAPE, "pair (nil) pair nil (circle 2)", -1, "pair nil  pair nil  circle 2   ", 0},
	{SHAPES, "[rect 1,2) (nil) circle 7 (rect 3,4))]", -1, "[rect 1,2)nil circle 7 rect 3,4)]", 4},
	{SHAPES, "[rect 1,2) (nil circle 7]", 16, NULL, 0},
	{SHAPE, "named \"hi", 9, NULL, 0},
	{SHAPE, "named \"hi\"x", 10, NULL, 0},
	{SHAPE, "rect 3 ; 4)", 7, NULL, 0},
	{UNIT, "r -1 lox 2 2hi", 7, NULL, 0},
	{UNIT, "r -1 l 2 2hi", 5, NULL, 0},
	{UNIT, "r -1 lo 2 2h", 10, NULL, 0},
	{QUOTED, "say\"\\ 5\\\"", -1, "say\"\\ 5\\\"", 0},
	{QUOTED, "say\"\\ 5 \\", 8, NULL, 0},
	{QUOTED, "lists [1] [\"x\" \"\"]", -1, "lists [1] [ \"x\" \"\"] ", 0},
	/* a list without brackets ends at the first token that its elements
	 * cannot take: the string ends the integers and begins the names */
	{QUOTED, "lists 1 2 \"x\"", -1, "lists [1 2] [ \"x\"] ", 0},
	{QUOTED, "lists [1 2] \"x\"", -1, "lists [1 2] [ \"x\"] ", 0},
	/* lists */
	{INTS, "[1 2 3]", -1, "[1 2 3]", 3},
	{INTS, "[0 7 0]", -1, "[0 7 0]", 3},
	{INTS, "[123]", -1, "[123]", 1},
	{INTS, "[]", -1, "[]", 0},
	{INTS, " [ ] ", -1, "[]", 0},
	{INTS, "", -1, "[]", 0},
	{INTS, "   ", -1, "[]", 0},
	{INTS, "1 2 3", -1, "[1 2 3]", 3},
	{INTS, "(1) (2)", -1, "[1 2]", 2},
	{INTS, "[1 2", 4, NULL, 0},
	{INTS, "[1 2 x]", 5, NULL, 0},
	{INTS, "[1 2] x", 6, NULL, 0},
	{INTS, "1 2 x", 4, NULL, 0},
	{INTS, "([1])", 4, NULL, 0},
	{GRID, "[[1 2] [3]]", -1, "[[1 2][3]]", 2},
	{GRID, "[[][]]", -1, "[[][]]", 2},
	{GRID, "[1 2]", 1, NULL, 0},
	{SHAPES, "[rect 1,2) nil circle 7]", -1, "[rect 1,2)nil circle 7 ]", 3},
	{SHAPES, "nil nil", -1, "[nil nil ]", 2},
	{SHAPES, "[nil", 4, NULL, 0},
	{NAMES, "[\"a\" \"b\"]", -1, "[ \"a\" \"b\"]", 2},
	{NAMES, "[\"a\"\"b\"]", -1, "[ \"a\" \"b\"]", 2},
	/* one element: the first alternative reads "a 1", then the rest fails
	 * at the 2, and the second alternative reads "a 1 2" */
	{ALTS, "[a 1 2]", -1, "[a 1 2 ]", 1},
	{ALTS, "[a 1 a 1 2 a 3]", -1, "[a 1 a 1 2 a 3 ]", 3},
	/* the empty alternative is tried first; where it fails the next one is
	 * tried */
	{MAYBES, "[ ]", -1, "[]", 0},
	{MAYBES, "", -1, "[]", 0},
	{MAYBES, "[just 1]", -1, "[just 1 ]", 1},
	{MAYBES, "just 1 just 2", -1, "[just 1 just 2 ]", 2},
	/* a field-less literal that begins a later one */
	{OP, "Lt", -1, "Lt ", 0},
	{OP, "LtE", -1, "LtE ", 0},
	{OP, " LtE ", -1, "LtE ", 0},
	{OP, "LtEx", 3, NULL, 0},
	{OPS, "[Lt LtE]", -1, "[Lt LtE ]", 2},
	{OPS, "[LtE Lt LtE]", -1, "[LtE Lt LtE ]", 3},
	{OPS, "LtE Lt", -1, "[LtE Lt ]", 2},
	{OPS, "[LtLtE]", 3, NULL, 0},
	{KW, "in", -1, "in ", 0},
	{KW, "int", -1, "int ", 0},
	{KW, "inx", 2, NULL, 0},
	{KW, "in t", 3, NULL, 0},
	/* a blank between an integer and a postfix that begins with a letter or
	 * a digit; none before other postfixes */
	{UNIT, "v 5 i", -1, "v 5 i", 0},
	{UNIT, "v 5i", 3, NULL, 0},
	{UNIT, "r -1 lo 2 2hi", -1, "r -1 lo2 2hi", 0},
	{UNIT, "p 3%", -1, "p 3%", 0},
	{UNITS, "[v 5 i p 3 % r 1 lo 2 2hi]", -1, "[v 5 ip 3%r 1 lo2 2hi]", 3},
	/* absent values: the word NULL, in fields and in lists */
	{SHAPE, "NULL", -1, "NULL ", 0},
	{SHAPE, "pair NULL nil", -1, "pair NULL  nil  ", 0},
	{SHAPE, "(NULL)", -1, "NULL ", 0},
	{SHAPE, "NULLx", 4, NULL, 0},
	{SHAPES, "[NULL nil NULL]", -1, "[NULL nil NULL ]", 3},
	{SHAPES, "[NULL]", -1, "[NULL ]", 1},
	{WR, "NULL 5", -1, " NULL  5 ", 0},
	{WR, "NULL", -1, "NULL ", 0},
	/* left-recursive alternatives */
	{EXPR, "n 7", -1, "n 7 ", 0},
	{EXPR, "n 1 plus n 2", -1, " n 1 plusn 2  ", 0},
	{EXPR, "n 1 plus n 2 plus n 3", -1, " n 1 plus n 2 plusn 3   ", 0},
	{EXPR, "n 1 plus", 8, NULL, 0},
	{SUM, "s 1 +2 +3", -1, "  s 1 +2 +3 ", 0},
	{SUM, "(s 1 +2)", -1, " s 1 +2 ", 0},
	/* a literal is not taken from the front of a longer word */
	{AONE, "a1 5", -1, "a1 5 ", 0},
	{AONE, "a 1 5", -1, "a 1 5 ", 0},
	{AONE, "a15", 2, NULL, 0},
	/* Parentheses around values of every kind but lists, nested, with
	 * blanks, in fields, as list elements and around a whole value; each
	 * holds exactly one value. */
	{SHAPE, "pair (nil) ((circle 2))", -1, "pair nil  circle 2  ", 0},
	{SHAPE, "( pair ( NULL ) ((nil)) )", -1, "pair NULL  nil  ", 0},
	{SHAPE, "rect ((3)) ,4)", -1, "rect 3,4)", 0},
	{SHAPE, "named ( \"hi\" )", -1, "named  \"hi\" ", 0},
	{SHAPES, "[(nil) ((NULL)) (rect 1,2))]", -1, "[nil NULL rect 1,2)]", 3},
	{INTS, "[(1) ((2))]", -1, "[1 2]", 2},
	{QUOTED, "lists [(1)] (\"x\")", -1, "lists [1] [ \"x\"] ", 0},
	{SUM, "(s 1) +2", -1, " s 1 +2 ", 0},
	{SUM, "s 1 +(2) +((3))", -1, "  s 1 +2 +3 ", 0},
	{EXPR, "n 1 plus (n 2 plus n 3)", -1, " n 1 plus n 2 plusn 3   ", 0},
	/* the text of Expr does not tell how plus groups (the compiler warns):
	 * a printed text reads nested in its last field, and parentheses
	 * group it as they stand */
	{EXPR, "(n 1 plus n 2) plus n 3", -1, "  n 1 plusn 2  plusn 3  ", 0},
	{WR, "(NULL) 5", -1, " NULL  5 ", 0},
	/* a value in parentheses where an empty list without brackets may
	 * follow it: the parenthesis closes the value, the list comes after */
	{TITLED, "titled (\"t\") [1 2]", -1, "titled  \"t\" [1 2] ", 0},
	{TITLED, "titled ((\"t\"))", -1, "titled  \"t\" [] ", 0},
	{TITLED, "(titled (\"t\"))", -1, "titled  \"t\" [] ", 0},
	{TITLED, "titled (\"t\") 3", -1, "titled  \"t\" [3] ", 0},
	/* refused: a list in parentheses (failing at the parenthesis that
	 * closes it), parentheses that hold nothing, more than one value or
	 * part of one, and parentheses left open or closed twice */
	{GRID, "[([1])]", 5, NULL, 0},
	{QUOTED, "lists ([1]) []", 10, NULL, 0},
	{QUOTED, "lists (1 2) []", 9, NULL, 0},
	{TITLED, "titled (\"t\" [1])", 15, NULL, 0},
	{SHAPE, "()", 1, NULL, 0},
	{SHAPE, "pair () nil", 6, NULL, 0},
	{SHAPE, "(pair nil) nil", 9, NULL, 0},
	{SHAPE, "(nil nil)", 5, NULL, 0},
	{SHAPE, "pair (nil nil)", 13, NULL, 0},
	{SHAPE, "(rect 3,4", 9, NULL, 0},
	{SHAPE, "rect (3,4))", 10, NULL, 0},
	{SHAPE, "((nil)", 6, NULL, 0},
	{SHAPE, "(nil))", 5, NULL, 0},
	{SHAPE, "nil (", 5, NULL, 0},
	{SUM, "(s 1 +)2", 6, NULL, 0},
	/* A literal that begins with a parenthesis: where such a literal may
	 * stand, "(" is that literal (and ")" likewise), never a parenthesis
	 * around a value; so q and the integer of Pl, and a value directly
	 * before a postfix ")", cannot stand in parentheses, and the text
	 * fails where that shows. */
	{PL, "( 5)", -1, "( 5)", 0},
	{PL, "((q))", 2, NULL, 0},
	{PL, "(( 5))", 5, NULL, 0},
	{PL, "( (5))", 5, NULL, 0},
	{SHAPE, "rect 3,(4))", 10, NULL, 0},
};

static void check_read_cases(void)
{
	char buf[4096];
	size_t i;

	for (i = 0; i < sizeof read_cases / sizeof read_cases[0]; i++) {
		const struct read_case *c = &read_cases[i];
		struct QLstring *shown;
		int length;
		const char *r = read_show(c->kind, c->text, &shown, &length);
		int at = r == NULL ? -1 : (int)(r - c->text);

		CHECK(at == c->fail_at, "reading '%s': result %d, expected %d", c->text, at, c->fail_at);
		CHECK(at == -1 || !failed_read_kept_value, "reading '%s' failed and left a value", c->text);
		if (at != -1 || c->fail_at != -1) {
			continue;
		}
		if (c->shown != NULL) {
			CHECK(strcmp(text_of(shown, buf, sizeof buf), c->shown) == 0, "reading '%s' printed '%s', expected '%s'",
			      c->text, buf, c->shown);
		}
		CHECK(length == c->length, "reading '%s': %d elements, expected %d", c->text, length, c->length);
	}
}

/* `n` parentheses around `value`, after `head`. */
static void put_in_parentheses(struct text *t, const char *head, size_t n, const char *value)
{
	size_t i;

	put(t, head);
	for (i = 0; i < n; i++)
		put(t, "(");
	put(t, value);
	for (i = 0; i < n; i++)
		put(t, ")");
}

/* Parentheses a million deep around a field, a list element and a whole
 * value read on the default stack, and add nothing to the value's depth. */
static void check_deep_parentheses(void)
{
	const size_t deep = 1000000;
	struct text t = {NULL, 0, 0};
	union Shape *shape = NULL;
	struct Ints *ints = NULL;
	char buf[64];
	const char *r;

	put_in_parentheses(&t, "pair ", deep, "NULL");
	put_in_parentheses(&t, " ", deep, "circle 2");
	r = Shape_read(cx, t.s, &shape, NULL);
	CHECK(r == NULL, "deep parentheses in fields: failed at %ld", r ? (long)(r - t.s) : -1L);
	CHECK(r != NULL || strcmp(text_of(Shape_show(cx, shape), buf, sizeof buf), "pair NULL  circle 2  ") == 0,
	      "deep parentheses in fields read as '%s'", buf);
	t.n = 0;
	put_in_parentheses(&t, "[", deep, "7");
	put(&t, "]");
	r = Ints_read(cx, t.s, &ints, NULL);
	CHECK(r == NULL && Ints_length(cx, ints) == 1 && Ints_get(cx, ints, 0) == 7, "deep parentheses in a list");
	t.n = 0;
	put_in_parentheses(&t, "", deep, "nil");
	put(&t, ")");
	r = Shape_read(cx, t.s, &shape, NULL);
	CHECK(r == t.s + t.n - 1, "one closing parenthesis too many: failed at %ld", r ? (long)(r - t.s) : -1L);
	free(t.s);
}

/* Prints `value`, reads the text back, and checks that the value read
 * equals the original and prints the same text. */
static char first[1 << 16];
static char second[1 << 16];

#define ROUND_TRIP(T, ctype, value)                                                                   \
	do {                                                                                          \
		ctype back = 0;                                                                       \
		const char *r;                                                                        \
		text_of(T##_show(cx, value), first, sizeof first);                                    \
		r = T##_read(cx, first, &back, NULL);                                                 \
		CHECK(r == NULL, #value ": reading '%s' failed at %d", first, r ? (int)(r - first) : -1); \
		if (r == NULL) {                                                                      \
			CHECK(T##_isequal(cx, value, back), #value ": '%s' reads back as another value", first); \
			text_of(T##_show(cx, back), second, sizeof second);                           \
			CHECK(strcmp(first, second) == 0, #value ": '%s' reads back as '%s'", first, second); \
		}                                                                                     \
	} while (0)

static struct QLstring *every_byte(void)
{
	char bytes[256];
	int i;

	for (i = 0; i < 256; i++) {
		bytes[i] = (char)i;
	}
	return QLstring_new_from_chararray(cx, bytes, 256);
}

static void check_round_trips(void)
{
	union Shape *rect = Shape_newset_rect(cx, 3, -4);
	union Shape *named = Shape_newset_named(cx, QLstring_new_from_cstring(cx, "tab\there \"q\" \\ \001 end"));
	union Shape *nested = Shape_newset_pair(cx, rect, Shape_newset_pair(cx, named, Shape_newset_nil(cx)));
	union Shape *nul_digit = Shape_newset_named(cx, QLstring_new_from_chararray(cx, "a\0" "1", 3));
	union Shape *bytes = Shape_newset_named(cx, every_byte());
	union Shape *empty_name = Shape_newset_named(cx, QLstring_new(cx));
	union Shape *big = Shape_newset_circle(cx, LLONG_MIN);
	union Wide *wide_min = Wide_newset_wide(cx, SCHAR_MIN, SHRT_MIN, -2147483647L - 1, LLONG_MIN, INT_MIN, 0, 0, 0, 0, 0);
	union Wide *wide_max =
	    Wide_newset_wide(cx, SCHAR_MAX, SHRT_MAX, 2147483647L, LLONG_MAX, INT_MAX, UCHAR_MAX, USHRT_MAX, 4294967295UL, ULLONG_MAX, UINT_MAX);
	struct Shapes *shapes = Shapes_new(cx);
	struct Shapes *no_shapes = Shapes_new(cx);
	struct Names *names = Names_new(cx);
	struct Grid *grid = Grid_new(cx);
	struct Ints *seven = Ints_new(cx);
	struct Ints *none = Ints_new(cx);
	struct Ints *minus = Ints_new(cx);
	struct Alts *alts = Alts_new(cx);
	union Quoted *say = Quoted_newset_say(cx, -5);
	union Quoted *lists;
	union Unit *volts = Unit_newset_volts(cx, 5);
	union Unit *span = Unit_newset_span(cx, LLONG_MIN, 12);
	union Unit *pct = Unit_newset_pct(cx, -3);
	struct Units *units = Units_new(cx);
	struct Shapes *with_absent = Shapes_new(cx);
	union Shape *absent_pair = Shape_newset_pair(cx, NULL, Shape_newset_pair(cx, rect, NULL));
	union Sum *sum = Sum_newset_add(cx, Sum_newset_add(cx, Sum_newset_s(cx, 1), -2), 3);
	union Expr *expr = Expr_newset_plus(cx, Expr_newset_n(cx, 1), Expr_newset_plus(cx, Expr_newset_n(cx, 2), NULL));
	union Pl *pl = Pl_newset_inparens(cx, -9);
	int i;

	Shapes_add(cx, with_absent, NULL);
	Shapes_add(cx, with_absent, rect);
	Shapes_add(cx, with_absent, NULL);

	for (i = 0; i < 500; i++) {
		switch (i % 4) {
		case 0: Shapes_add(cx, shapes, Shape_newset_rect(cx, i, -i)); break;
		case 1: Shapes_add(cx, shapes, Shape_newset_nil(cx)); break;
		case 2: Shapes_add(cx, shapes, Shape_newset_circle(cx, i * 1000003LL)); break;
		default: Shapes_add(cx, shapes, named); break;
		}
	}
	Names_add(cx, names, QLstring_new_from_cstring(cx, "first"));
	Names_add(cx, names, QLstring_new(cx));
	Names_add(cx, names, QLstring_new_from_chararray(cx, "\0" "7", 2));
	Names_add(cx, names, every_byte());
	Ints_add(cx, seven, 7);
	Ints_add(cx, minus, -3);
	Grid_add(cx, grid, seven);
	Grid_add(cx, grid, none);
	Grid_add(cx, grid, minus);
	Alts_add(cx, alts, Alt_newset_a1(cx, 1));
	Alts_add(cx, alts, Alt_newset_a2(cx, 1, 2));
	Alts_add(cx, alts, Alt_newset_a2(cx, 0, 0));
	Alts_add(cx, alts, Alt_newset_a1(cx, 9));
	lists = Quoted_newset_lists(cx, seven, names);
	Units_add(cx, units, volts);
	Units_add(cx, units, pct);
	Units_add(cx, units, span);
	Units_add(cx, units, volts);

	ROUND_TRIP(Shape, union Shape *, rect);
	ROUND_TRIP(Shape, union Shape *, named);
	ROUND_TRIP(Shape, union Shape *, nested);
	ROUND_TRIP(Shape, union Shape *, nul_digit);
	ROUND_TRIP(Shape, union Shape *, bytes);
	ROUND_TRIP(Shape, union Shape *, empty_name);
	ROUND_TRIP(Shape, union Shape *, big);
	ROUND_TRIP(Wide, union Wide *, wide_min);
	ROUND_TRIP(Wide, union Wide *, wide_max);
	ROUND_TRIP(Shapes, struct Shapes *, shapes);
	ROUND_TRIP(Shapes, struct Shapes *, no_shapes);
	ROUND_TRIP(Names, struct Names *, names);
	ROUND_TRIP(Grid, struct Grid *, grid);
	ROUND_TRIP(Alts, struct Alts *, alts);
	ROUND_TRIP(Quoted, union Quoted *, say);
	ROUND_TRIP(Quoted, union Quoted *, lists);
	ROUND_TRIP(Unit, union Unit *, volts);
	ROUND_TRIP(Unit, union Unit *, span);
	ROUND_TRIP(Unit, union Unit *, pct);
	ROUND_TRIP(Units, struct Units *, units);
	ROUND_TRIP(Shapes, struct Shapes *, with_absent);
	ROUND_TRIP(Shape, union Shape *, absent_pair);
	ROUND_TRIP(Sum, union Sum *, sum);
	ROUND_TRIP(Expr, union Expr *, expr);
	ROUND_TRIP(Pl, union Pl *, pl);
	CHECK(!Shapes_isequal(cx, with_absent, no_shapes), "a list holding NULL equals the empty list");
	CHECK(Shapes_length(cx, shapes) == 500, "500 shapes");
}

/* Fields that were never set print as NULL (a tagged value), "[]" (a list)
 * and "" (a string) instead of reading through NULL. */
static void check_unset_fields(void)
{
	char buf[256];

	CHECK(strcmp(text_of(Shape_show(cx, Shape_new_pair(cx)), buf, sizeof buf), "pair NULL  NULL  ") == 0, "unset pair: '%s'", buf);
	CHECK(strcmp(text_of(Quoted_show(cx, Quoted_new_lists(cx)), buf, sizeof buf), "lists [] [] ") == 0,
	      "unset lists: '%s'", buf);
	CHECK(strcmp(text_of(Shape_show(cx, Shape_new_named(cx)), buf, sizeof buf), "named  \"\" ") == 0,
	      "unset name: '%s'", buf);
}

int main(void)
{
	cx = GC_CONTEXT_NEW();
	check_read_cases();
	check_deep_parentheses();
	check_round_trips();
	check_unset_fields();
	if (failures != 0) {
		printf("text user: %d checks failed\n", failures);
		return 1;
	}
	printf("text user: all checks passed\n");
	return 0;
}
