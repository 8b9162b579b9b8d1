/* Encodes absent (NULL) values of every kind and checks the bytes: a NULL
 * tagged object is the record of no alternative, FF FF FF FF 00 00 00 08; a
 * NULL container or string is the empty record, 00 00 00 04; the count
 * pointer may be NULL. Then a chain of nested records, encoded and printed
 * at the end of a string that already holds bytes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "QLstring.h"
#include "00PrimInt.h"
#include "Pair.h"
#include "Pairs.h"
#include "Names.h"
#include "Holder.h"
#include "Nest.h"

#include "check.h"

static struct GC_context *cx;

/* Whether the bytes of s are exactly the n bytes of want. */
static int holds(const char *what, struct QLstring *s, const void *want, size_t n)
{
	size_t len = (size_t)QLstring_length(cx, s);
	char *buf = malloc(len + 1);
	int same;
	QLstring_to_chararray(cx, s, buf, (SSIZE_T)len);
	same = len == n && memcmp(buf, want, n) == 0;
	if (!same) {
		size_t i;
		fprintf(stderr, "%s: got", what);
		for (i = 0; i < len; i++)
			fprintf(stderr, " %02X", (unsigned char)buf[i]);
		fprintf(stderr, "\n");
	}
	free(buf);
	return same;
}

#define HOLDS(what, s, ...)                                                    \
	do {                                                                       \
		static const unsigned char w_[] = {__VA_ARGS__};                       \
		CHECK(holds(what, s, w_, sizeof w_));                                  \
	} while (0)

static void test_null_values(void)
{
	unsigned int n = 0;
	struct Pairs *pairs;
	struct Names *names;

	HOLDS("NULL tagged", Pair_tlvencode(cx, NULL, &n), 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8);
	CHECK(n == 8);
	HOLDS("NULL container", Pairs_tlvencode(cx, NULL, &n), 0, 0, 0, 4);
	CHECK(n == 4);
	HOLDS("NULL container of strings", Names_tlvencode(cx, NULL, &n), 0, 0, 0, 4);
	HOLDS("NULL string", QLstring_tlvencode(cx, NULL, &n), 0, 0, 0, 4);
	CHECK(n == 4);

	/* A holder whose four fields were never set: 8 + 8 + 4 + 4 + 4 bytes. */
	n = 0;
	HOLDS("unset fields", Holder_tlvencode(cx, Holder_new_holder(cx), &n),
	      0, 0, 0, 1, 0, 0, 0, 0x1C,
	      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8,
	      0, 0, 0, 4,
	      0, 0, 0, 4,
	      0, 0, 0, 4);
	CHECK(n == 0x1C);

	/* NULL elements of containers. */
	pairs = Pairs_new(cx);
	Pairs_add(cx, pairs, NULL);
	Pairs_add(cx, pairs, Pair_new_none(cx));
	HOLDS("NULL element", Pairs_tlvencode(cx, pairs, &n),
	      0, 0, 0, 0x14,
	      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8,
	      0, 0, 0, 2, 0, 0, 0, 8);
	names = Names_new(cx);
	Names_add(cx, names, NULL);
	Names_add(cx, names, QLstring_new_from_cstring(cx, "ab"));
	HOLDS("NULL string element", Names_tlvencode(cx, names, &n),
	      0, 0, 0, 0x0E, 0, 0, 0, 4, 0, 0, 0, 6, 'a', 'b');

	/* No count wanted. */
	HOLDS("NULL count", Pair_tlvencode(cx, Pair_newset_pair(cx, 5, QLstring_new_from_cstring(cx, "ab")), NULL),
	      0, 0, 0, 1, 0, 0, 0, 0x0F, 5, 0, 0, 0, 6, 'a', 'b');

	/* The printers treat the same values as absent ones: NULL for a tagged
	   object, "[]" for a container, the empty string for a string. */
	{
		static const char text[] = "holder NULL  [] []  \"\" ";
		CHECK(holds("printed unset fields", Holder_show(cx, Holder_new_holder(cx)), text, sizeof text - 1));
	}
}

/* A chain of `depth` nested records encodes as depth - 1 node records of 12
 * bytes of their own around one leaf record of 12 bytes; the appending
 * encoder puts it behind the bytes already in a string and returns that
 * string's last chunk. */
static void test_nesting(long depth)
{
	union Nest *x = Nest_newset_leaf(cx, -1);
	struct QLstring *s, *tail;
	unsigned int n = 0;
	size_t len, k;
	unsigned char *buf;
	long level;

	for (level = 1; level < depth; level++)
		x = Nest_newset_node(cx, level, x);
	s = QLstring_new_from_cstring(cx, "xyz");
	tail = Nest_tlvencode_append(cx, s, x, &n);
	CHECK(n == 12UL * (unsigned long)depth);
	len = (size_t)QLstring_length(cx, s);
	CHECK(len == 3 + n);
	CHECK(QLstring_length(cx, tail) <= 128);
	buf = malloc(len);
	QLstring_to_chararray(cx, s, (char *)buf, (SSIZE_T)len);
	CHECK(memcmp(buf, "xyz", 3) == 0);
	for (k = 0; k + 1 < (size_t)depth; k++) {
		const unsigned char *r = buf + 3 + 12 * k;
		unsigned long l = (unsigned long)r[4] << 24 | (unsigned long)r[5] << 16 | (unsigned long)r[6] << 8 | r[7];
		unsigned long v = (unsigned long)r[8] << 24 | (unsigned long)r[9] << 16 | (unsigned long)r[10] << 8 | r[11];
		if (r[3] != 2 || l != 12UL * (unsigned long)(depth - (long)k) || v != (unsigned long)(depth - 1 - (long)k)) {
			CHECK(!"node record");
			break;
		}
	}
	CHECK(memcmp(buf + len - 12, "\0\0\0\1\0\0\0\x0C\xFF\xFF\xFF\xFF", 12) == 0);
	free(buf);

	/* Printed behind existing bytes: each node is "node", its number and
	   its child, each followed by a blank, so the text ends with the leaf's
	   "leaf -1 " and one more blank per node. */
	s = QLstring_new_from_cstring(cx, ">");
	tail = Nest_show_append(cx, s, x);
	CHECK(QLstring_length(cx, tail) <= 128);
	len = (size_t)QLstring_length(cx, s);
	buf = malloc(len + 1);
	QLstring_to_cstring(cx, s, (char *)buf, (SSIZE_T)len + 1);
	CHECK(depth < 2 || strncmp((char *)buf, ">node ", 6) == 0);
	for (k = len; k > 0 && buf[k - 1] == ' '; k--) {
	}
	CHECK(len - k == (size_t)depth);
	CHECK(k >= 7 && memcmp(buf + k - 7, "leaf -1", 7) == 0);
	free(buf);
}

int main(void)
{
	cx = GC_CONTEXT_NEW();
	test_null_values();
	test_nesting(1);
	test_nesting(2);
	test_nesting(20000);
	if (failures == 0)
		printf("encode user: all checks passed\n");
	return failures != 0;
}
