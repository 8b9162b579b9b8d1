/* Lists of integers of every width are printed with one blank between the
 * elements and read back as equal lists: extremes, negatives, the empty
 * list, lists over several chunks, and a list whose base chunk was emptied
 * by remove while later chunks still hold elements. Lists inside a list and
 * inside a tagged value too. */
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "I8s.h"
#include "I16s.h"
#include "I32s.h"
#include "I64s.h"
#include "Is.h"
#include "U8s.h"
#include "U16s.h"
#include "U32s.h"
#include "U64s.h"
#include "Us.h"
#include "Rows.h"
#include "Holder.h"

#include "check.h"

static struct GC_context *cx;
static char first[1 << 16], second[1 << 16];

/* Prints x into `first`; true when the text reads back, without error, as a
 * value equal to x that prints the same text again. */
#define READS_BACK(T, x)                                                        \
	(QLstring_to_cstring(cx, T##_show(cx, x), first, sizeof first) >= 0 &&  \
	 (back_##T = NULL, T##_read(cx, first, &back_##T, NULL) == NULL) &&      \
	 T##_isequal(cx, x, back_##T) &&                                         \
	 QLstring_to_cstring(cx, T##_show(cx, back_##T), second, sizeof second) >= 0 && \
	 strcmp(first, second) == 0)

/* The text that x prints. */
#define SHOWN(T, x) (QLstring_to_cstring(cx, T##_show(cx, x), first, sizeof first) >= 0 ? first : "")

/* The checks of one list type T of the C element type `ctype`:
 * - the four values a, b, c, d print as `text`;
 * - empty, the four values, forty values over four chunks, and the last
 *   27 of them behind an emptied base chunk read back as printed. */
#define LIST_CHECKS(T, ctype, a, b, c, d, text)                                              \
	static struct T *back_##T;                                                           \
	static void check_##T(void)                                                          \
	{                                                                                    \
		const ctype four[4] = { a, b, c, d };                                         \
		ctype many[40];                                                              \
		struct T *x = T##_new(cx);                                                   \
		int i;                                                                       \
		CHECK(strcmp(SHOWN(T, x), "[]") == 0);                                       \
		CHECK(READS_BACK(T, x) && T##_length(cx, back_##T) == 0);                   \
		for (i = 0; i < 4; i++)                                                      \
			T##_add(cx, x, four[i]);                                             \
		CHECK(strcmp(SHOWN(T, x), text) == 0);                                       \
		CHECK(READS_BACK(T, x) && T##_length(cx, back_##T) == 4);                   \
		for (i = 0; i < 40; i++)                                                     \
			many[i] = (ctype)(four[i % 4] / (ctype)(i / 4 + 1));                 \
		x = T##_new(cx);                                                             \
		for (i = 0; i < 40; i++)                                                     \
			T##_add(cx, x, many[i]);                                             \
		CHECK(READS_BACK(T, x) && T##_length(cx, back_##T) == 40);                  \
		for (i = 0; i < 40; i++)                                                     \
			CHECK(T##_get(cx, back_##T, i) == many[i]);                          \
		/* Removing the values of the base chunk in order takes out the     \
		 * front element each time and empties the base chunk: the first     \
		 * element printed comes from the second chunk, with no blank        \
		 * before it. */                                                     \
		for (i = 0; i < 13; i++)                                                     \
			T##_remove(cx, x, many[i]);                                          \
		CHECK(T##_length(cx, x) == 27);                                              \
		for (i = 0; i < 27; i++)                                                     \
			CHECK(T##_get(cx, x, i) == many[13 + i]);                            \
		CHECK(READS_BACK(T, x) && T##_length(cx, back_##T) == 27);                  \
		CHECK(first[0] == '[' && first[1] != ' ');                                   \
	}

LIST_CHECKS(I8s, signed char, SCHAR_MIN, -1, 0, SCHAR_MAX, "[-128 -1 0 127]")
LIST_CHECKS(I16s, short, SHRT_MIN, -1, 0, SHRT_MAX, "[-32768 -1 0 32767]")
LIST_CHECKS(I32s, long, -2147483647L - 1, -1, 0, 2147483647L, "[-2147483648 -1 0 2147483647]")
LIST_CHECKS(I64s, long long, LLONG_MIN, -1, 0, LLONG_MAX, "[-9223372036854775808 -1 0 9223372036854775807]")
LIST_CHECKS(Is, int, INT_MIN, -1, 0, INT_MAX, "[-2147483648 -1 0 2147483647]")
LIST_CHECKS(U8s, unsigned char, 0, 1, 200, UCHAR_MAX, "[0 1 200 255]")
LIST_CHECKS(U16s, unsigned short, 0, 1, 40000, USHRT_MAX, "[0 1 40000 65535]")
LIST_CHECKS(U32s, unsigned long, 0, 1, 3000000000UL, 4294967295UL, "[0 1 3000000000 4294967295]")
LIST_CHECKS(U64s, unsigned long long, 0, 1, 10000000000000000000ULL, ULLONG_MAX,
            "[0 1 10000000000000000000 18446744073709551615]")
LIST_CHECKS(Us, unsigned int, 0, 1, 3000000000U, UINT_MAX, "[0 1 3000000000 4294967295]")

static struct Rows *back_Rows;
static union Holder *back_Holder;

/* Lists of integers inside a list and inside a tagged value. */
static void check_nested(void)
{
	struct Rows *rows = Rows_new(cx);
	struct I64s *a = I64s_new(cx), *b = I64s_new(cx);
	struct I8s *small = I8s_new(cx);
	struct U64s *big = U64s_new(cx);
	union Holder *holder;
	int i;

	I64s_add(cx, a, 1);
	I64s_add(cx, a, -2);
	I64s_add(cx, b, LLONG_MIN);
	Rows_add(cx, rows, a);
	Rows_add(cx, rows, I64s_new(cx));
	Rows_add(cx, rows, b);
	CHECK(strcmp(SHOWN(Rows, rows), "[[1 -2][][-9223372036854775808]]") == 0);
	CHECK(READS_BACK(Rows, rows) && Rows_length(cx, back_Rows) == 3);

	for (i = 0; i < 20; i++) {
		I8s_add(cx, small, (signed char)(i - 10));
		U64s_add(cx, big, ULLONG_MAX - (unsigned long long)i);
	}
	holder = Holder_newset_hold(cx, small, big);
	CHECK(strncmp(SHOWN(Holder, holder), "hold [-10 -9 -8 ", 16) == 0);
	CHECK(READS_BACK(Holder, holder));
}

int main(void)
{
	cx = GC_CONTEXT_NEW();
	check_I8s();
	check_I16s();
	check_I32s();
	check_I64s();
	check_Is();
	check_U8s();
	check_U16s();
	check_U32s();
	check_U64s();
	check_Us();
	check_nested();
	if (failures != 0) {
		fprintf(stderr, "%d checks failed\n", failures);
		return 1;
	}
	puts("integer lists: all checks passed");
	return 0;
}
