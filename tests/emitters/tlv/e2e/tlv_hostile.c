/* Feeds the TLV decoders of a generated library (codec.kv) damaged and
 * hostile records, each in a buffer of exactly its size, so that a read
 * outside the record shows up under the address sanitizer:
 *
 * - a table of malformed records of every kind of type, each refused (0 and
 *   NULL, an empty string for the string type) by the bounded entry point
 *   and, where the outermost length word lies inside the buffer, by the
 *   trusting one;
 * - every valid record cut at every byte, refused by the bounded entry;
 * - every byte of every valid record set to every other value: refused, or
 *   decoded to a value whose record decodes again and re-encodes the same;
 * - nesting 300,000 levels deep, accepted by default and, in a library built
 *   with a depth limit of its own, accepted up to the limit and refused past
 *   it;
 * - records of NULL objects.
 *
 * The argument "deep" runs only the nesting checks. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "Pair.h"
#include "Tree.h"
#include "Trees.h"
#include "Ints.h"
#include "Names.h"
#include "Grid.h"
#include "Box.h"
#include "Deep.h"

#include "check.h"

static struct GC_context *cx;

enum kind { STRING, PAIR, TREE, BOX, INTS, NAMES, TREES, GRID, DEEP };
static const char *const kind_name[] = {"string", "Pair", "Tree", "Box", "Ints", "Names", "Trees", "Grid", "Deep"};

/* Bytes of a record's header and the offset of its length word. */
static unsigned int header_of(enum kind k) { return k == PAIR || k == TREE || k == BOX ? 8 : 4; }

static unsigned long get32(const char *p)
{
	const unsigned char *u = (const unsigned char *)p;
	return ((unsigned long)u[0] << 24) | ((unsigned long)u[1] << 16) | ((unsigned long)u[2] << 8) | u[3];
}

static void put32(char *p, unsigned long v)
{
	p[0] = (char)(v >> 24);
	p[1] = (char)(v >> 16);
	p[2] = (char)(v >> 8);
	p[3] = (char)v;
}

/* A value that no decoder returns: the target must be overwritten. */
static char untouched;

/* Decodes the record at p as kind k, through the bounded entry point with
 * `size` or through the trusting one; the value goes to *v. */
static unsigned int decode(enum kind k, const char *p, unsigned long size, int bounded, void **v)
{
	unsigned int r = 0;
#define DECODE(K, CT, T)                                                                     \
	case K: {                                                                                \
		CT *x_ = (CT *)(void *)&untouched;                                                   \
		r = bounded ? T##_tlvdecode_bounded(cx, p, size, &x_) : T##_tlvdecode(cx, p, &x_);  \
		*v = x_;                                                                             \
		break;                                                                               \
	}
	switch (k) {
		DECODE(STRING, struct QLstring, QLstring)
		DECODE(PAIR, union Pair, Pair)
		DECODE(TREE, union Tree, Tree)
		DECODE(BOX, union Box, Box)
		DECODE(INTS, struct Ints, Ints)
		DECODE(NAMES, struct Names, Names)
		DECODE(TREES, struct Trees, Trees)
		DECODE(GRID, struct Grid, Grid)
		DECODE(DEEP, struct Deep, Deep)
	}
#undef DECODE
	return r;
}

static struct QLstring *encode(enum kind k, void *v, unsigned int *n)
{
	switch (k) {
	case STRING: return QLstring_tlvencode(cx, v, n);
	case PAIR: return Pair_tlvencode(cx, v, n);
	case TREE: return Tree_tlvencode(cx, v, n);
	case BOX: return Box_tlvencode(cx, v, n);
	case INTS: return Ints_tlvencode(cx, v, n);
	case NAMES: return Names_tlvencode(cx, v, n);
	case TREES: return Trees_tlvencode(cx, v, n);
	case GRID: return Grid_tlvencode(cx, v, n);
	case DEEP: return Deep_tlvencode(cx, v, n);
	}
	return NULL;
}

/* Whether v is what a refusal leaves: NULL, or an empty string. */
static int refused_target(enum kind k, void *v)
{
	if (k == STRING)
		return v != NULL && v != (void *)&untouched && QLstring_length(cx, v) == 0;
	return v == NULL;
}

/* A copy of n bytes in a buffer of exactly that size (at least 1). */
static char *exact(const char *p, unsigned long n)
{
	char *b = malloc(n ? n : 1);
	memcpy(b, p, n);
	return b;
}

/* The bytes of a string; *n receives their count. */
static char *flat(struct QLstring *s, unsigned int *n)
{
	char *b;
	*n = (unsigned int)QLstring_length(cx, s);
	b = malloc(*n ? *n : 1);
	CHECK(QLstring_to_chararray(cx, s, b, *n) == (SSIZE_T)*n);
	return b;
}

/* "00 00 00 0C 61" -> bytes; *n receives their count. */
static char *parse_hex(const char *hex, unsigned int *n)
{
	char *b = malloc(strlen(hex) / 2 + 1);
	unsigned int byte;
	int used;
	*n = 0;
	while (sscanf(hex, " %2x%n", &byte, &used) == 1) {
		b[(*n)++] = (char)byte;
		hex += used;
	}
	return b;
}

/* Whether the trusting entry may be given these bytes: the header is there
 * and the outermost length word claims no more than the buffer holds. */
static int trusting_may_read(enum kind k, const char *p, unsigned int n)
{
	unsigned int head = header_of(k);
	return n >= head && get32(p + head - 4) <= n;
}

/* The record at p (n bytes) must be refused by the bounded entry and, where
 * it may read it, by the trusting one. */
static void expect_refused(enum kind k, const char *p, unsigned int n, const char *what)
{
	char *b = exact(p, n);
	void *v;
	unsigned int r = decode(k, b, n, 1, &v);
	if (r != 0 || !refused_target(k, v)) {
		fprintf(stderr, "%s %s (%u bytes): bounded decoder gave %u\n", kind_name[k], what, n, r);
		failures++;
	}
	if (trusting_may_read(k, b, n)) {
		r = decode(k, b, 0, 0, &v);
		if (r != 0 || !refused_target(k, v)) {
			fprintf(stderr, "%s %s: trusting decoder gave %u\n", kind_name[k], what, r);
			failures++;
		}
	}
	free(b);
}

/* The value decoded from a record of n bytes (result r) re-encodes to a
 * record that both entries decode whole and that re-encodes the same. */
static void check_reencodes(enum kind k, void *v, unsigned int r, unsigned int n, const char *what)
{
	unsigned int m, m2, r2;
	char *once, *twice;
	void *back;

	if (r > n) {
		fprintf(stderr, "%s %s: result %u beyond the %u bytes\n", kind_name[k], what, r, n);
		failures++;
		return;
	}
	once = flat(encode(k, v, &m), &m);
	r2 = decode(k, once, m, 1, &back);
	CHECK(r2 == m);
	if (r2 == m) {
		twice = flat(encode(k, back, &m2), &m2);
		CHECK(m2 == m && memcmp(once, twice, m) == 0);
		free(twice);
	}
	CHECK(decode(k, once, 0, 0, &back) == m);
	free(once);
}

/* ---- the table of malformed records --------------------------------------- */

static const struct {
	enum kind k;
	const char *hex;
	const char *what;
} malformed[] = {
	{STRING, "", "empty input"},
	{STRING, "00 00 00", "header cut"},
	{STRING, "00 00 00 03", "length below the header"},
	{STRING, "00 00 00 00", "length 0"},
	{STRING, "00 00 00 07 61 62", "bytes past the input"},
	{STRING, "FF FF FF FF 61 62", "length near 2^32"},
	{STRING, "80 00 00 04 61", "length above 2^31"},

	{INTS, "", "empty input"},
	{INTS, "00 00 00 03", "length below the header"},
	{INTS, "00 00 00 00", "length 0"},
	{INTS, "00 00 00 05 00", "element wider than the room left"},
	{INTS, "00 00 00 07 00 01 00", "second element wider than the room left"},
	{INTS, "00 00 00 0A 00 01", "elements past the input"},
	{INTS, "FF FF FF FE 00 01 00 02", "length near 2^32"},

	{NAMES, "00 00 00 0C 00 00 00 0A 61 62 63 64", "string past its container"},
	{NAMES, "00 00 00 08 00 00 00 00", "element of length 0"},
	{NAMES, "00 00 00 08 00 00 00 03", "element below its header"},
	{NAMES, "00 00 00 07 00 00 00 04", "element header past the container"},
	{NAMES, "00 00 00 0A 00 00 00 04 00 00", "second element header cut"},
	{NAMES, "00 00 00 08 FF FF FF FF", "element length near 2^32"},
	{NAMES, "00 00 00 10 FF FF FF FC 00 00 00 00 00 00 00 00", "element length that wraps 32 bits"},

	{TREES, "00 00 00 0C 00 00 00 01 00 00 00 08", "leaf without room for its int32"},
	{TREES, "00 00 00 0C 00 00 00 01 00 00 00 0C", "tagged element past its container"},
	{TREES, "00 00 00 0C 00 00 00 09 00 00 00 00", "tagged element of length 0"},
	{TREES, "00 00 00 0C 00 00 00 09 00 00 00 07", "tagged element below its header"},
	{TREES, "00 00 00 08 00 00 00 01", "tagged element header cut"},
	{TREES, "00 00 00 14 FF FF FF FF 00 00 00 08 00 00 00 01 FF FF FF F4",
	 "second element length that wraps 32 bits"},

	{GRID, "00 00 00 08 00 00 00 00", "list of length 0"},
	{GRID, "00 00 00 08 00 00 00 08", "list past its container"},
	{GRID, "00 00 00 09 00 00 00 05 00", "integer of an inner list wider than the room left"},
	{GRID, "00 00 00 0E 00 00 00 04 00 00 00 07 00 01", "second list past its container"},

	{DEEP, "00 00 00 0C 00 00 00 08 00 00 00 05", "innermost list past its parent"},
	{DEEP, "00 00 00 0C 00 00 00 08 00 00 00 00", "innermost list of length 0"},

	{PAIR, "", "empty input"},
	{PAIR, "00 00 00 01 00 00 00", "header cut"},
	{PAIR, "00 00 00 01 00 00 00 07", "length below the header"},
	{PAIR, "00 00 00 01 00 00 00 00", "length 0"},
	{PAIR, "FF FF FF FF 00 00 00 00", "record of no alternative of length 0"},
	{PAIR, "FF FF FF FF 00 00 00 07", "record of no alternative below its header"},
	{PAIR, "00 00 00 01 00 00 00 08", "int8 field without room"},
	{PAIR, "00 00 00 01 00 00 00 09 05", "string field header without room"},
	{PAIR, "00 00 00 01 00 00 00 0D 05 00 00 00 05 61", "string field past its record"},
	{PAIR, "00 00 00 01 00 00 00 0F 05 00 00 00 03 61 62", "string field below its header"},
	{PAIR, "00 00 00 01 00 00 00 0F 05 00 00 00 00 61 62", "string field of length 0"},
	{PAIR, "00 00 00 01 00 00 00 0F 05 FF FF FF FF 61 62", "string field length near 2^32"},
	{PAIR, "00 00 00 01 00 00 00 0D 05 FF FF FF F7", "string field length that wraps 32 bits"},
	{PAIR, "00 00 00 0A 00 00 00 09 12 34", "uint16 field wider than the room left"},
	{PAIR, "00 00 00 01 FF FF FF FF 05", "length near 2^32"},
	{PAIR, "00 00 00 01 00 00 00 0F 05 00 00 00 06 61", "record past the input"},

	{TREE, "00 00 00 02 00 00 00 14 00 00 00 01 00 00 00 0C 00 00 00 01", "second child without room"},
	{TREE, "00 00 00 02 00 00 00 14 00 00 00 01 00 00 00 0D 00 00 00 01", "first child past its parent"},
	{TREE, "00 00 00 02 00 00 00 10 00 00 00 01 FF FF FF F8", "child length that wraps 32 bits"},
	{TREE,
	 "00 00 00 02 00 00 00 33  00 00 00 01 00 00 00 0C 00 00 00 07"
	 "  00 00 00 02 00 00 00 1F  00 00 00 01 00 00 00 0C 00 00 00 08"
	 "  00 00 00 01 00 00 00 0B 00 00 00",
	 "leaf two levels down without room for its int32"},

	{BOX, "00 00 00 01 00 00 00 09 00", "int16 field wider than the room left"},
	{BOX, "00 00 00 01 00 00 00 0E 00 07 00 00 00 03", "list field below its header"},
	{BOX, "00 00 00 01 00 00 00 0E 00 07 00 00 00 04", "tagged field without room"},
	{BOX, "00 00 00 01 00 00 00 16 00 07 00 00 00 04 00 00 00 02 00 00 00 09", "tagged field past its record"},
	{BOX, "00 00 00 01 00 00 00 1B 00 07 00 00 00 04 00 00 00 01 00 00 00 0D 05 00 00 00 03",
	 "string below its header inside the tagged field"},
};

static void test_malformed(void)
{
	unsigned int i, n;
	for (i = 0; i < sizeof malformed / sizeof malformed[0]; i++) {
		char *b = parse_hex(malformed[i].hex, &n);
		expect_refused(malformed[i].k, b, n, malformed[i].what);
		free(b);
	}
}

/* ---- well-formed records --------------------------------------------------- */

static const struct {
	enum kind k;
	const char *hex;
	int same; /* re-encodes to these very bytes */
} wellformed[] = {
	{STRING, "00 00 00 04", 1},
	{STRING, "00 00 00 06 61 62", 1},
	{INTS, "00 00 00 04", 1},
	{INTS, "00 00 00 08 00 01 FF FE", 1},
	{PAIR, "00 00 00 01 00 00 00 0F 05 00 00 00 06 61 62", 1},
	{PAIR, "00 00 00 02 00 00 00 08", 1},
	{TREES, "00 00 00 04", 1},
	{DEEP, "00 00 00 0C 00 00 00 08 00 00 00 04", 1},
	/* A record of no alternative stands for NULL and is stepped over whole;
	 * a NULL tagged object encodes to it, alone and as an element or field. */
	{PAIR, "FF FF FF FF 00 00 00 08", 1},
	{TREE, "FF FF FF FF 00 00 00 08", 1},
	{TREES, "00 00 00 0C FF FF FF FF 00 00 00 08", 1},
	{BOX, "00 00 00 01 00 00 00 16 00 07 00 00 00 04 FF FF FF FF 00 00 00 08", 1},
	{PAIR, "00 00 00 03 00 00 00 0C 01 02 03 04", 0},
};

/* Decodes a valid record through both entries, with its exact size and with
 * bytes after it; `v` receives the value. */
static unsigned int decode_valid(enum kind k, const char *p, unsigned int n, void **v)
{
	char *b = exact(p, n), *longer = malloc(n + 3);
	unsigned int r = decode(k, b, n, 1, v);
	void *other;
	memcpy(longer, p, n);
	memset(longer + n, 0x55, 3);
	CHECK(decode(k, b, 0, 0, &other) == r);
	CHECK(decode(k, longer, n + 3, 1, &other) == r);
	free(b);
	free(longer);
	return r;
}

static void test_wellformed(void)
{
	unsigned int i, n, m;
	void *v;
	for (i = 0; i < sizeof wellformed / sizeof wellformed[0]; i++) {
		char *b = parse_hex(wellformed[i].hex, &n);
		enum kind k = wellformed[i].k;
		unsigned int r = decode_valid(k, b, n, &v);
		if (r != n)
			fprintf(stderr, "%s %s: gave %u\n", kind_name[k], wellformed[i].hex, r), failures++;
		else if (wellformed[i].same) {
			char *again = flat(encode(k, v, &m), &m);
			CHECK(m == n && memcmp(again, b, n) == 0);
			free(again);
		}
		free(b);
	}
	/* NULL objects: the record of no alternative, alone and as an element or
	 * a field. */
	{
		char *b = parse_hex("FF FF FF FF 00 00 00 08", &n);
		CHECK(decode_valid(TREE, b, n, &v) == 8 && v == NULL);
		free(b);
		b = parse_hex("00 00 00 0C FF FF FF FF 00 00 00 08", &n);
		CHECK(decode_valid(TREES, b, n, &v) == 12 && Trees_length(cx, v) == 1 && Trees_get(cx, v, 0) == NULL);
		free(b);
		b = parse_hex("00 00 00 01 00 00 00 16 00 07 00 00 00 04 FF FF FF FF 00 00 00 08", &n);
		CHECK(decode_valid(BOX, b, n, &v) == 22 && v != NULL && Box_get_box_m1(cx, v) == 7 &&
		      Names_length(cx, Box_get_box_m2(cx, v)) == 0 && Box_get_box_m3(cx, v) == NULL);
		free(b);
	}
}

/* ---- sweeps over valid records ---------------------------------------------- */

static union Tree *tree(int depth, long *next)
{
	if (depth == 0)
		return Tree_newset_leaf(cx, (*next)++ * -7919L);
	return Tree_newset_node(cx, tree(depth - 1, next), tree(depth - 1, next));
}

struct record {
	enum kind k;
	char *p;
	unsigned int n;
};

static struct record record_of(enum kind k, void *v)
{
	struct record r;
	r.k = k;
	r.p = flat(encode(k, v, &r.n), &r.n);
	return r;
}

static int valid_records(struct record *out)
{
	long next = 0;
	int i, n = 0;
	struct Ints *ints = Ints_new(cx), *row;
	struct Names *names = Names_new(cx);
	struct Trees *trees = Trees_new(cx);
	struct Grid *grid = Grid_new(cx);
	struct Deep *deep = Deep_new(cx), *inner = Deep_new(cx);
	char text[130];

	for (i = 0; i < (int)sizeof text; i++)
		text[i] = (char)(i * 7);
	for (i = 0; i < 15; i++)
		Ints_add(cx, ints, (short)(i * 997 - 7000));
	Names_add(cx, names, QLstring_new_from_cstring(cx, "first"));
	Names_add(cx, names, QLstring_new(cx));
	Names_add(cx, names, QLstring_new_from_chararray(cx, text, 20));
	Trees_add(cx, trees, tree(2, &next));
	Trees_add(cx, trees, Tree_newset_leaf(cx, -1));
	for (i = 0; i < 3; i++) {
		int j;
		row = Ints_new(cx);
		for (j = 0; j < i * 2; j++)
			Ints_add(cx, row, (short)j);
		Grid_add(cx, grid, row);
	}
	Deep_add(cx, inner, Deep_new(cx));
	Deep_add(cx, deep, inner);
	Deep_add(cx, deep, Deep_new(cx));

	out[n++] = record_of(STRING, QLstring_new_from_chararray(cx, text, sizeof text));
	out[n++] = record_of(PAIR, Pair_newset_pair(cx, -3, QLstring_new_from_cstring(cx, "pair text")));
	out[n++] = record_of(PAIR, Pair_newset_ten(cx, 0xBEEF));
	out[n++] = record_of(TREE, tree(3, &next));
	out[n++] = record_of(BOX, Box_newset_box(cx, -2, names, Pair_newset_none(cx)));
	out[n++] = record_of(INTS, ints);
	out[n++] = record_of(NAMES, names);
	out[n++] = record_of(TREES, trees);
	out[n++] = record_of(GRID, grid);
	out[n++] = record_of(DEEP, deep);
	return n;
}

/* Every shorter size is refused by the bounded entry. With the outermost
 * length word set to the cut, the record is refused or, cut between two
 * elements, decodes to exactly what is left. */
static void test_cuts(struct record *recs, int count)
{
	int i;
	unsigned int cut;
	void *v;
	for (i = 0; i < count; i++) {
		struct record *rec = &recs[i];
		unsigned int head = header_of(rec->k);
		for (cut = 0; cut < rec->n; cut++) {
			char *b = exact(rec->p, cut), what[40];
			unsigned int r;
			snprintf(what, sizeof what, "cut to %u", cut);
			r = decode(rec->k, b, cut, 1, &v);
			if (r != 0 || !refused_target(rec->k, v))
				fprintf(stderr, "%s %s: gave %u\n", kind_name[rec->k], what, r), failures++;
			if (cut >= head) {
				put32(b + head - 4, cut);
				r = decode(rec->k, b, 0, 0, &v);
				if (r == 0)
					CHECK(refused_target(rec->k, v));
				else {
					CHECK(r == cut);
					check_reencodes(rec->k, v, r, cut, what);
				}
			}
			free(b);
		}
	}
}

/* Every byte set to every other value. */
static void test_mutations(struct record *recs, int count)
{
	int i;
	unsigned int at, value, decoded = 0, refused = 0;
	void *v;
	for (i = 0; i < count; i++) {
		struct record *rec = &recs[i];
		char *b = exact(rec->p, rec->n);
		for (at = 0; at < rec->n; at++) {
			for (value = 0; value < 256; value++) {
				unsigned int r;
				if ((char)value == rec->p[at])
					continue;
				b[at] = (char)value;
				r = decode(rec->k, b, rec->n, 1, &v);
				if (r == 0) {
					refused++;
					if (!refused_target(rec->k, v))
						fprintf(stderr, "%s byte %u = %u: refused with a value\n", kind_name[rec->k], at,
						        value), failures++;
				} else {
					decoded++;
					check_reencodes(rec->k, v, r, rec->n, "mutated");
				}
			}
			b[at] = rec->p[at];
			GC_do_minor(cx);
		}
		free(b);
	}
	printf("mutations: %u decoded, %u refused\n", decoded, refused);
}

/* ---- nesting ------------------------------------------------------------- */

/* `levels` Deep records, each holding the next: 4 bytes a level. */
static char *nested_lists(unsigned long levels, unsigned long *size)
{
	unsigned long i;
	char *b;
	*size = 4 * levels;
	b = malloc(*size);
	for (i = 0; i < levels; i++)
		put32(b + 4 * i, *size - 4 * i);
	return b;
}

/* `nodes` nested Tree nodes, each holding the next and a leaf, around a
 * leaf: the innermost leaf lies `nodes` levels down. */
static char *nested_trees(unsigned long nodes, unsigned long *size)
{
	unsigned long i;
	char *b, *leaf;
	*size = 8 * nodes + 12 * (nodes + 1);
	b = malloc(*size);
	for (i = 0; i < nodes; i++) {
		put32(b + 8 * i, 2);
		put32(b + 8 * i + 4, 8 * (nodes - i) + 12 * (nodes - i + 1));
	}
	for (leaf = b + 8 * nodes, i = 0; i <= nodes; i++, leaf += 12) {
		put32(leaf, 1);
		put32(leaf + 4, 12);
		put32(leaf + 8, i);
	}
	return b;
}

static void check_nesting(enum kind k, unsigned long levels, int accepted)
{
	unsigned long size;
	char *b = k == DEEP ? nested_lists(levels, &size) : nested_trees(levels - 1, &size);
	void *v;
	unsigned int r = decode(k, b, size, 1, &v);
	if (accepted ? r != size : r != 0 || v != NULL)
		fprintf(stderr, "%s nested %lu levels: gave %u\n", kind_name[k], levels, r), failures++;
	r = decode(k, b, 0, 0, &v);
	if (accepted ? r != size : r != 0 || v != NULL)
		fprintf(stderr, "%s nested %lu levels, trusting: gave %u\n", kind_name[k], levels, r), failures++;
	free(b);
	GC_do_minor(cx);
}

static void test_nesting(void)
{
	static const enum kind kinds[] = {TREE, DEEP};
	unsigned int i;
	for (i = 0; i < 2; i++) {
		enum kind k = kinds[i];
		check_nesting(k, 40, 1);
#if TLV_DECODE_MAX_DEPTH <= 100000
		/* the limit the library was built with */
		check_nesting(k, TLV_DECODE_MAX_DEPTH, 1);
		check_nesting(k, TLV_DECODE_MAX_DEPTH + 1, 0);
		check_nesting(k, 300000, 0);
#else
		/* no limit but the size of the record */
		check_nesting(k, 300000, 1);
#endif
	}
}

int main(int argc, char **argv)
{
	struct record recs[16];
	int count, i;

	cx = GC_CONTEXT_NEW();
	test_nesting();
	if (argc < 2 || strcmp(argv[1], "deep") != 0) {
		test_malformed();
		test_wellformed();
		count = valid_records(recs);
		test_cuts(recs, count);
		test_mutations(recs, count);
		for (i = 0; i < count; i++)
			free(recs[i].p);
	}
	if (failures) {
		printf("tlv hostile: %d checks failed\n", failures);
		return 1;
	}
	printf("tlv hostile: all checks passed\n");
	return 0;
}
