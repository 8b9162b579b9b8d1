/*
 * Seeded random values of rich.kv printed, read back and compared: every
 * value must read back from its printed text, equal the original
 * (isequal) and print the same text again. The values hold every field
 * kind (integers, strings, tagged values, lists of tagged values, strings
 * and lists), every integer width at its extremes, and strings of random
 * bytes, every byte value included.
 *
 * Prints "roundtrip user: N values checked" and returns 0 when every check
 * holds; otherwise prints each failed value and returns 1.
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "Grid.h"
#include "ListI32.h"
#include "ListI8.h"
#include "ListU64.h"
#include "Node.h"
#include "Nodes.h"
#include "QLstring.h"
#include "Strs.h"
#include "Widths.h"

static struct GC_context *cx;
static int failures;
static unsigned long long seed = 0x9E3779B97F4A7C15ull;

static unsigned long long next(void)
{
	seed ^= seed << 13;
	seed ^= seed >> 7;
	seed ^= seed << 17;
	return seed;
}

static unsigned below(unsigned n) { return (unsigned)(next() % n); }

/* An integer of `bits` bits (signed or not), mostly at or near its limits. */
static long long signed_of(int bits)
{
	long long max = bits == 64 ? LLONG_MAX : (1ll << (bits - 1)) - 1;
	long long min = -max - 1;
	switch (below(6)) {
	case 0: return min;
	case 1: return max;
	case 2: return 0;
	case 3: return -1;
	case 4: return min + 1;
	default: return (long long)(next() % (unsigned long long)max) * (below(2) ? 1 : -1);
	}
}

static unsigned long long unsigned_of(int bits)
{
	unsigned long long max = bits == 64 ? ULLONG_MAX : (1ull << bits) - 1;
	switch (below(4)) {
	case 0: return max;
	case 1: return 0;
	case 2: return max - 1;
	default: return next() & max;
	}
}

/* A string of random bytes; now and then one of every byte value. */
static struct QLstring *random_string(void)
{
	char bytes[300];
	unsigned n, i;

	if (below(8) == 0) {
		for (i = 0; i < 256; i++) bytes[i] = (char)i;
		return QLstring_new_from_chararray(cx, bytes, 256);
	}
	n = below(300);
	for (i = 0; i < n; i++) bytes[i] = (char)below(256);
	return QLstring_new_from_chararray(cx, bytes, n);
}

static union Node *random_node(int depth);

static struct Nodes *random_nodes(int depth)
{
	struct Nodes *xs = Nodes_new(cx);
	unsigned n = depth > 0 ? below(5) : 0;
	while (n-- > 0) Nodes_add(cx, xs, random_node(depth - 1));
	return xs;
}

static union Node *random_node(int depth)
{
	switch (depth > 0 ? below(9) : below(3)) {
	case 0: return Node_newset_leaf(cx);
	case 1: return Node_newset_leafy(cx, random_string());
	case 2:
		return Node_newset_wide(cx, Widths_newset_w(cx, (signed char)signed_of(8), (short)signed_of(16),
							     (long)signed_of(32), signed_of(64), (int)signed_of(32),
							     (unsigned char)unsigned_of(8), (unsigned short)unsigned_of(16),
							     (unsigned long)unsigned_of(32), unsigned_of(64),
							     (unsigned int)unsigned_of(32)));
	case 3: return Node_newset_text(cx, random_string(), random_string());
	case 4: return Node_newset_pair(cx, random_node(depth - 1), random_node(depth - 1));
	case 5: return Node_newset_nodes(cx, random_nodes(depth - 1));
	case 6: {
		struct Grid *g = Grid_new(cx);
		unsigned n = below(4);
		while (n-- > 0) {
			struct ListI32 *row = ListI32_new(cx);
			unsigned k = below(4);
			while (k-- > 0) ListI32_add(cx, row, (long)signed_of(32));
			Grid_add(cx, g, row);
		}
		return Node_newset_grid(cx, g);
	}
	case 7: {
		struct Strs *ss = Strs_new(cx);
		unsigned n = below(4);
		while (n-- > 0) Strs_add(cx, ss, random_string());
		return Node_newset_strs(cx, ss);
	}
	default: {
		struct ListI8 *a = ListI8_new(cx);
		struct ListU64 *b = ListU64_new(cx);
		unsigned k = below(4);
		while (k-- > 0) ListI8_add(cx, a, (signed char)signed_of(8));
		k = below(4);
		while (k-- > 0) ListU64_add(cx, b, unsigned_of(64));
		return Node_newset_ints(cx, a, b);
	}
	}
}

/* The printed text of a value as a C string (printed values hold no NUL). */
static char *text_of(struct QLstring *s)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

int main(void)
{
	const int count = 3000;
	int i;

	cx = GC_CONTEXT_NEW();
	for (i = 0; i < count; i++) {
		union Node *value = random_node(1 + i % 5);
		union Node *back = NULL;
		char *first = text_of(Node_show(cx, value));
		const char *r = Node_read(cx, first, &back, NULL);

		if (r != NULL) {
			failures++;
			printf("value %d: reading '%s' failed at %d\n", i, first, (int)(r - first));
		} else if (!Node_isequal(cx, value, back)) {
			failures++;
			printf("value %d: '%s' reads back as another value\n", i, first);
		} else {
			char *second = text_of(Node_show(cx, back));
			if (strcmp(first, second) != 0) {
				failures++;
				printf("value %d: '%s' reads back as '%s'\n", i, first, second);
			}
			free(second);
		}
		free(first);
		if (i % 500 == 499) GC_do_major(cx);
	}
	if (failures != 0) {
		printf("roundtrip user: %d values failed\n", failures);
		return 1;
	}
	printf("roundtrip user: %d values checked\n", count);
	return 0;
}
