/*
 * Integers at and just past the limits of every integer type, read alone,
 * as the middle element of a list and as a field of a tagged value. A
 * number inside the range of its type's width reads as that value ("-0"
 * too); one outside fails at the position where the number begins. Then
 * lists of integers in the forms a hand may write them, and where they
 * fail.
 *
 * Prints "ranges user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <stdio.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "ListI.h"
#include "ListI16.h"
#include "ListI32.h"
#include "ListI64.h"
#include "ListI8.h"
#include "ListU.h"
#include "ListU16.h"
#include "ListU32.h"
#include "ListU64.h"
#include "ListU8.h"
#include "Widths.h"

static struct GC_context *cx;
static int failures;

enum type { I8, I16, I32, I64, I, U8, U16, U32, U64, U, NTYPES };

struct range_case {
	enum type type;
	const char *text;
	int fail_at;       /* offset of the failure in `text`, -1: it reads */
	const char *value; /* the value read, in decimal */
};

static const struct range_case cases[] = {
	{I8, "-128", -1, "-128"},
	{I8, "127", -1, "127"},
	{I8, "-129", 0, NULL},
	{I8, "128", 0, NULL},
	{I8, "300", 0, NULL},
	{I8, "-0", -1, "0"},
	{I16, "-32768", -1, "-32768"},
	{I16, "32767", -1, "32767"},
	{I16, "-32769", 0, NULL},
	{I16, "32768", 0, NULL},
	{I32, "-2147483648", -1, "-2147483648"},
	{I32, "2147483647", -1, "2147483647"},
	{I32, "-2147483649", 0, NULL},
	{I32, "2147483648", 0, NULL},
	{I32, "+2147483647", -1, "2147483647"},
	{I64, "-9223372036854775808", -1, "-9223372036854775808"},
	{I64, "9223372036854775807", -1, "9223372036854775807"},
	{I64, "-9223372036854775809", 0, NULL},
	{I64, "9223372036854775808", 0, NULL},
	{I64, "99999999999999999999", 0, NULL},
	{I64, "-0", -1, "0"},
	{I, "-2147483648", -1, "-2147483648"},
	{I, "2147483647", -1, "2147483647"},
	{I, "-2147483649", 0, NULL},
	{I, "2147483648", 0, NULL},
	{U8, "0", -1, "0"},
	{U8, "255", -1, "255"},
	{U8, "-1", 0, NULL},
	{U8, "256", 0, NULL},
	{U8, "-0", -1, "0"},
	{U16, "65535", -1, "65535"},
	{U16, "65536", 0, NULL},
	{U16, "-1", 0, NULL},
	{U32, "4294967295", -1, "4294967295"},
	{U32, "4294967296", 0, NULL},
	{U32, "-1", 0, NULL},
	{U32, "-0", -1, "0"},
	{U64, "18446744073709551615", -1, "18446744073709551615"},
	{U64, "18446744073709551616", 0, NULL},
	{U64, "-1", 0, NULL},
	{U64, "-18446744073709551615", 0, NULL},
	{U64, "-0", -1, "0"},
	{U64, "0", -1, "0"},
	{U, "4294967295", -1, "4294967295"},
	{U, "4294967296", 0, NULL},
	{U, "-1", 0, NULL},
	/* the conversion itself: leading zeros, signs, a last digit past the limit */
	{I8, "0000000000000000000000000127", -1, "127"},
	{I64, "-09223372036854775808", -1, "-9223372036854775808"},
	{U64, "00000000000000000000018446744073709551615", -1, "18446744073709551615"},
	{U64, "18446744073709551619", 0, NULL},
	{U64, "184467440737095516150", 0, NULL},
	{U8, "+255", -1, "255"},
	{I32, "-", 0, NULL},
	{U32, "+", 0, NULL},
	{I16, "+-1", 0, NULL},
	{I16, "--1", 0, NULL},
};

/* Reads `text` alone as a value of `type`; on success writes the value in
 * decimal into `value`. */
static const char *read_alone(enum type type, const char *text, char *value, size_t size)
{
	const char *r = NULL;
#define ALONE(T, ctype, fmt, cast)                                      \
	{                                                               \
		ctype v = 0;                                            \
		r = T##_read(cx, text, &v, NULL);                       \
		if (r == NULL) snprintf(value, size, fmt, (cast)v);     \
		break;                                                  \
	}
	switch (type) {
	case I8: ALONE(int8, signed char, "%lld", long long)
	case I16: ALONE(int16, short, "%lld", long long)
	case I32: ALONE(int32, long, "%lld", long long)
	case I64: ALONE(int64, long long, "%lld", long long)
	case I: ALONE(int, int, "%lld", long long)
	case U8: ALONE(uint8, unsigned char, "%llu", unsigned long long)
	case U16: ALONE(uint16, unsigned short, "%llu", unsigned long long)
	case U32: ALONE(uint32, unsigned long, "%llu", unsigned long long)
	case U64: ALONE(uint64, unsigned long long, "%llu", unsigned long long)
	case U: ALONE(uint, unsigned int, "%llu", unsigned long long)
	case NTYPES: break;
	}
	return r;
}

/* Reads `text` (a list of three) as a list of `type`; on success writes
 * its middle element in decimal into `value` and checks the others. */
static const char *read_in_list(enum type type, const char *text, char *value, size_t size)
{
	const char *r = NULL;
#define IN_LIST(L, fmt, cast)                                                       \
	{                                                                           \
		struct L *v = NULL;                                                 \
		r = L##_read(cx, text, &v, NULL);                                   \
		if (r == NULL) {                                                    \
			if (L##_length(cx, v) != 3 || L##_get(cx, v, 0) != 0 ||    \
			    L##_get(cx, v, 2) != 7) {                               \
				snprintf(value, size, "wrong list");                \
			} else {                                                    \
				snprintf(value, size, fmt, (cast)L##_get(cx, v, 1)); \
			}                                                           \
		}                                                                   \
		break;                                                              \
	}
	switch (type) {
	case I8: IN_LIST(ListI8, "%lld", long long)
	case I16: IN_LIST(ListI16, "%lld", long long)
	case I32: IN_LIST(ListI32, "%lld", long long)
	case I64: IN_LIST(ListI64, "%lld", long long)
	case I: IN_LIST(ListI, "%lld", long long)
	case U8: IN_LIST(ListU8, "%llu", unsigned long long)
	case U16: IN_LIST(ListU16, "%llu", unsigned long long)
	case U32: IN_LIST(ListU32, "%llu", unsigned long long)
	case U64: IN_LIST(ListU64, "%llu", unsigned long long)
	case U: IN_LIST(ListU, "%llu", unsigned long long)
	case NTYPES: break;
	}
	return r;
}

/* Reads `text` as a Widths value; on success writes its field of `type`
 * in decimal into `value`. */
static const char *read_as_field(enum type type, const char *text, char *value, size_t size)
{
	union Widths *v = NULL;
	const char *r = Widths_read(cx, text, &v, NULL);

	if (r != NULL) {
		return r;
	}
	switch (type) {
	case I8: snprintf(value, size, "%lld", (long long)Widths_get_i8(cx, v)); break;
	case I16: snprintf(value, size, "%lld", (long long)Widths_get_i16(cx, v)); break;
	case I32: snprintf(value, size, "%lld", (long long)Widths_get_i32(cx, v)); break;
	case I64: snprintf(value, size, "%lld", (long long)Widths_get_i64(cx, v)); break;
	case I: snprintf(value, size, "%lld", (long long)Widths_get_i(cx, v)); break;
	case U8: snprintf(value, size, "%llu", (unsigned long long)Widths_get_u8(cx, v)); break;
	case U16: snprintf(value, size, "%llu", (unsigned long long)Widths_get_u16(cx, v)); break;
	case U32: snprintf(value, size, "%llu", (unsigned long long)Widths_get_u32(cx, v)); break;
	case U64: snprintf(value, size, "%llu", (unsigned long long)Widths_get_u64(cx, v)); break;
	case U: snprintf(value, size, "%llu", (unsigned long long)Widths_get_u(cx, v)); break;
	case NTYPES: break;
	}
	return r;
}

/* Compares a read's result with the case: the failure at `offset` plus the
 * case's own offset, or success with the case's value. */
static void check(const struct range_case *c, const char *how, const char *text, size_t offset, const char *r,
		  const char *value)
{
	int at = r == NULL ? -1 : (int)(r - text);
	int expected = c->fail_at < 0 ? -1 : (int)offset + c->fail_at;

	if (at != expected) {
		failures++;
		printf("%s '%s': result %d, expected %d\n", how, text, at, expected);
	} else if (at == -1 && strcmp(value, c->value) != 0) {
		failures++;
		printf("%s '%s': value %s, expected %s\n", how, text, value, c->value);
	}
}

/* Lists of integers, whose elements the reader takes in a loop of their
 * own, and the texts that leave that loop for the scanner and come back:
 * other white space, parentheses, a plus sign, leading zeros past what a
 * magnitude holds; and where such a list fails. */
struct list_case {
	const char *text;
	int fail_at;          /* offset of the failure, -1: it reads */
	const char *elements; /* the elements read, joined by commas */
};

static const struct list_case list_cases[] = {
	{"[1 2 3]", -1, "1,2,3"},
	{"[\t1\n 2  3 ]", -1, "1,2,3"},
	{"1 2 3", -1, "1,2,3"},
	{"[1 (2) ((3)) 4]", -1, "1,2,3,4"},
	{"[1 +2 -3 -0]", -1, "1,2,-3,0"},
	{"[1 00000000000000000000002 3]", -1, "1,2,3"},
	{"[]", -1, ""},
	{"[1 2x 3]", 4, NULL},
	{"[1 - 2]", 3, NULL},
	{"[1 2147483648 3]", 3, NULL},
	{"[1 2 3", 6, NULL},
	{"[1 2 3]]", 7, NULL},
};

static void check_list(const struct list_case *c)
{
	struct ListI32 *v = NULL;
	const char *r = ListI32_read(cx, c->text, &v, NULL);
	int at = r == NULL ? -1 : (int)(r - c->text);
	char elements[256] = "";
	long i;

	if (at != c->fail_at) {
		failures++;
		printf("list '%s': result %d, expected %d\n", c->text, at, c->fail_at);
		return;
	}
	if (at != -1)
		return;
	for (i = 0; i < ListI32_length(cx, v); i++)
		snprintf(elements + strlen(elements), sizeof elements - strlen(elements), "%s%ld", i == 0 ? "" : ",",
			 (long)ListI32_get(cx, v, i));
	if (strcmp(elements, c->elements) != 0) {
		failures++;
		printf("list '%s': elements %s, expected %s\n", c->text, elements, c->elements);
	}
}

int main(void)
{
	size_t i;

	cx = GC_CONTEXT_NEW();
	for (i = 0; i < sizeof cases / sizeof cases[0]; i++) {
		const struct range_case *c = &cases[i];
		char text[512];
		char value[64] = "";
		size_t offset;
		int k;

		check(c, "alone", c->text, 0, read_alone(c->type, c->text, value, sizeof value), value);

		snprintf(text, sizeof text, "[0 %s 7]", c->text);
		value[0] = '\0';
		check(c, "in a list", text, 3, read_in_list(c->type, text, value, sizeof value), value);

		/* the field of the case's type holds its text, the others 0 */
		strcpy(text, "w");
		offset = 0;
		for (k = 0; k < NTYPES; k++) {
			strcat(text, " ");
			if (k == (int)c->type) {
				offset = strlen(text);
				strcat(text, c->text);
			} else {
				strcat(text, "0");
			}
		}
		value[0] = '\0';
		check(c, "as a field", text, offset, read_as_field(c->type, text, value, sizeof value), value);
	}
	for (i = 0; i < sizeof list_cases / sizeof list_cases[0]; i++)
		check_list(&list_cases[i]);
	if (failures != 0) {
		printf("ranges user: %d checks failed\n", failures);
		return 1;
	}
	printf("ranges user: all checks passed\n");
	return 0;
}
