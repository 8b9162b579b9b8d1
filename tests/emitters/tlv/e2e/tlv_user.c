/* Encodes values of every kind of type of a generated library (codec.kv) to
 * TLV records, checks their bytes, decodes them back and compares. Damaged
 * and hostile records are tlv_hostile.c's.
 *
 * The argument "dump" prints the bytes of a fixed set of records instead, so
 * that builds for different word sizes can be compared byte for byte. */
#include <limits.h>
#include <stdint.h>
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
#include "Wide.h"

#include "check.h"

/* The one GC context that every library call here uses; main creates it before any test or dump
   runs. */
static struct GC_context *cx;

/* Shorthand for a QLstring built from a C string in the shared context, mostly for the expected
   side of comparisons. */
static struct QLstring *cstr(const char *s) { return QLstring_new_from_cstring(cx, s); }

/* The bytes of a record in a buffer of exactly its size (at least 1). */
struct bytes {
	/* Malloc'd by flat or copy and owned by the caller, which frees it; n is its byte count. */
	char *p;
	unsigned int n;
};

/* Copies a string's bytes into a buffer of exactly its length, so a decoder reading past the
   record falls outside the allocation; an empty string still gets one byte. */
static struct bytes flat(struct QLstring *s, unsigned int count)
{
	struct bytes b;
	b.n = (unsigned int)QLstring_length(cx, s);
	/* A wrong length counts as a failure but does not stop the copy, so the buffer holds the
	   string's real length and check_bytes can print what was produced. */
	CHECK(b.n == count);
	b.p = malloc(b.n ? b.n : 1);
	/* Every byte must be copied, or the buffer holds bytes that were never set. */
	CHECK(QLstring_to_chararray(cx, s, b.p, b.n) == (SSIZE_T)b.n);
	return b;
}

/* The bytes of an encoder's result, checked against the count `n` that the
 * call stores: FLAT(X_tlvencode(cx, v, &n)). */
static struct QLstring *encoded;
/* The comma operator finishes the encoder call, and so its store into the caller's n, before flat
   reads n. The check is then only that the stored count matches the string's length, which suits
   records whose size the test does not work out, such as the Trees record. */
#define FLAT(call) (encoded = (call), flat(encoded, n))

/* Puts hand-written record bytes into a buffer of exactly their size before they reach a decoder,
   since a string literal would add a NUL after them. */
static struct bytes copy(const char *p, unsigned int n)
{
	struct bytes b;
	b.n = n;
	b.p = malloc(n ? n : 1);
	memcpy(b.p, p, n);
	return b;
}

/* The record must be exactly `n` bytes equal to `want`. */
static void check_bytes(const char *what, struct bytes b, const unsigned char *want, unsigned int n)
{
	/* The length is compared first, so memcmp runs only when both sides hold n bytes; on a
	   mismatch the bytes actually produced are printed in hex. */
	if (b.n != n || memcmp(b.p, want, n) != 0) {
		unsigned int i;
		fprintf(stderr, "%s: got", what);
		for (i = 0; i < b.n; i++)
			fprintf(stderr, " %02X", (unsigned char)b.p[i]);
		fprintf(stderr, "\n");
		failures++;
	}
}

/* The expected bytes go into a static array so that sizeof gives their count; do-while(0) makes
   the macro a single statement. */
#define WANT(what, b, ...)                                                     \
	do {                                                                       \
		static const unsigned char w_[] = {__VA_ARGS__};                       \
		check_bytes(what, b, w_, sizeof w_);                                   \
	} while (0)

/* ---- integers ------------------------------------------------------------ */

/* Encodes v with the plain, big and little encoders, checks the widths and
 * the byte orders against each other and decodes all three back. */
#define INT_ROUND_TRIP(T, CT, v, k)                                            \
	do {                                                                       \
		unsigned int n_ = 0, i_;                                               \
		CT back_;                                                              \
		struct bytes p_ = flat(T##_tlvencode(cx, (v), &n_), (k));              \
		struct bytes b_ = flat(T##_tlvencode_big(cx, (v), &n_), (k));          \
		struct bytes l_ = flat(T##_tlvencode_little(cx, (v), &n_), (k));       \
		CHECK(n_ == (k));                                                      \
		CHECK(memcmp(p_.p, b_.p, (k)) == 0);                                   \
		for (i_ = 0; i_ < (k); i_++)                                           \
			CHECK(b_.p[i_] == l_.p[(k) - 1 - i_]);                             \
		back_ = 0;                                                             \
		CHECK(T##_tlvdecode(cx, p_.p, &back_) == (k) && back_ == (v));         \
		back_ = 0;                                                             \
		CHECK(T##_tlvdecode_big(cx, b_.p, &back_) == (k) && back_ == (v));     \
		back_ = 0;                                                             \
		CHECK(T##_tlvdecode_little(cx, l_.p, &back_) == (k) && back_ == (v));  \
		free(p_.p), free(b_.p), free(l_.p);                                    \
	} while (0)

/* Each round trip checks that the plain and big encoders agree byte for byte, that little is their
   exact reverse, and that all three decode back to the value with k bytes consumed. */
static void test_integers(void)
{
	unsigned int n;
	long l32;
	unsigned long u32;
	unsigned long long u64;
	long long i64;
	int i;
	signed char i8;
	unsigned short u16;

	/* Extremes and -1 of each width, so a truncation or a wrong sign extension changes the value
	   read back. */
	INT_ROUND_TRIP(int8, signed char, SCHAR_MIN, 1);
	INT_ROUND_TRIP(int8, signed char, SCHAR_MAX, 1);
	INT_ROUND_TRIP(int8, signed char, -1, 1);
	INT_ROUND_TRIP(uint8, unsigned char, 0, 1);
	INT_ROUND_TRIP(uint8, unsigned char, UCHAR_MAX, 1);
	INT_ROUND_TRIP(int16, short, SHRT_MIN, 2);
	INT_ROUND_TRIP(int16, short, SHRT_MAX, 2);
	INT_ROUND_TRIP(uint16, unsigned short, USHRT_MAX, 2);
	/* Written this way to get the 32-bit minimum without a literal larger than a 32-bit long can
	   hold. */
	INT_ROUND_TRIP(int32, long, -2147483647L - 1, 4);
	INT_ROUND_TRIP(int32, long, 2147483647L, 4);
	INT_ROUND_TRIP(int32, long, -2L, 4);
	INT_ROUND_TRIP(uint32, unsigned long, 4294967295UL, 4);
	/* Only the top bit set, which would come back negative if read as signed. */
	INT_ROUND_TRIP(uint32, unsigned long, 2147483648UL, 4);
	INT_ROUND_TRIP(int64, long long, LLONG_MIN, 8);
	INT_ROUND_TRIP(int64, long long, LLONG_MAX, 8);
	INT_ROUND_TRIP(int64, long long, -1LL, 8);
	INT_ROUND_TRIP(uint64, unsigned long long, ULLONG_MAX, 8);
	/* Eight different bytes, so swapping any two of them changes the value. */
	INT_ROUND_TRIP(uint64, unsigned long long, 0x0102030405060708ULL, 8);
	/* int and uint take four bytes in a record, the same as int32 and uint32. */
	INT_ROUND_TRIP(int, int, INT_MIN, 4);
	INT_ROUND_TRIP(int, int, INT_MAX, 4);
	INT_ROUND_TRIP(uint, unsigned int, UINT_MAX, 4);
	INT_ROUND_TRIP(uint, unsigned int, 0U, 4);

	/* The plain encoder is big-endian: 0x1234 gives 12 34, the little one 34 12. */
	WANT("uint16 0x1234", flat(uint16_tlvencode(cx, 0x1234, &n), 2), 0x12, 0x34);
	WANT("uint16 0x1234 little", flat(uint16_tlvencode_little(cx, 0x1234, &n), 2), 0x34, 0x12);
	WANT("int32 -2", flat(int32_tlvencode(cx, -2, &n), 4), 0xFF, 0xFF, 0xFF, 0xFE);
	WANT("int8 -1", flat(int8_tlvencode(cx, -1, &n), 1), 0xFF);
	WANT("int64 1", flat(int64_tlvencode(cx, 1, &n), 8), 0, 0, 0, 0, 0, 0, 0, 1);
	WANT("int 1", flat(int_tlvencode(cx, 1, &n), 4), 0, 0, 0, 1);
	/* 258 is 0x102, so big gives 00 00 01 02 and little gives 02 01 00 00. */
	WANT("uint32 258 big", flat(uint32_tlvencode_big(cx, 258, &n), 4), 0, 0, 1, 2);
	WANT("uint32 258 little", flat(uint32_tlvencode_little(cx, 258, &n), 4), 2, 1, 0, 0);
	WANT("uint32 258", flat(uint32_tlvencode(cx, 258, &n), 4), 0, 0, 1, 2);
	/* No count wanted: nothing is stored. */
	WANT("uint32 without count", flat(uint32_tlvencode(cx, 7, NULL), 4), 0, 0, 0, 7);

	/* Decoders given literal bytes directly; each returns the width it read. */
	CHECK(int8_tlvdecode(cx, "\xFF", &i8) == 1 && i8 == -1);
	CHECK(uint16_tlvdecode(cx, "\x12\x34", &u16) == 2 && u16 == 0x1234);
	CHECK(int_tlvdecode(cx, "\xFF\xFF\xFF\xFD", &i) == 4 && i == -3);
	CHECK(int64_tlvdecode(cx, "\0\0\0\0\0\0\0\x01", &i64) == 8 && i64 == 1);
	/* 00 00 00 00 FF FF FF FF read as uint64 gives 4294967295, so the first four bytes are the
	   high half. */
	CHECK(uint64_tlvdecode(cx, "\0\0\0\0\xFF\xFF\xFF\xFF", &u64) == 8 && u64 == 4294967295ULL);
	CHECK(uint32_tlvdecode_little(cx, "\x01\0\0\0", &u32) == 4 && u32 == 1);
	/* The same bytes 01 00 00 00 give 1 read little-endian but 16777216 (2^24) read big-endian. */
	CHECK(uint32_tlvdecode(cx, "\x01\0\0\0", &u32) == 4 && u32 == 16777216UL);
	/* 80 00 00 00 as int32 is the minimum: the sign comes from the top bit of the first byte. */
	CHECK(int32_tlvdecode(cx, "\x80\0\0\0", &l32) == 4 && l32 == -2147483647L - 1);
	CHECK(uint32_tlvdecode(cx, "\xFF\xFF\xFF\xFE", &u32) == 4 && u32 == 4294967294UL);
}

/* ---- strings ------------------------------------------------------------- */

static void test_strings(void)
{
	/* Lengths around the chunk sizes of 32- and 64-bit builds. */
	static const unsigned int lengths[] = {0, 1, 2, 115, 116, 117, 119, 120, 121, 200, 233, 1000};
	char src[1000];
	unsigned int i, k, n;

	/* i * 7 is a multiple of 256 at i = 0, 256, 512 and 768, so the strings contain NUL bytes,
	   which a path treating them as C strings would cut short. */
	for (i = 0; i < sizeof src; i++)
		src[i] = (char)(i * 7); /* NUL bytes included */
	/* A string record is a four-byte length word counting itself, then the raw bytes: length 2
	   gives the word 6. */
	for (k = 0; k < sizeof lengths / sizeof lengths[0]; k++) {
		unsigned int len = lengths[k];
		struct QLstring *s = QLstring_new_from_chararray(cx, src, len), *back = NULL;
		struct bytes b = flat(QLstring_tlvencode(cx, s, &n), len + 4);
		unsigned long word;

		CHECK(n == len + 4);
		/* The length word decodes as a plain big-endian uint32. */
		CHECK(uint32_tlvdecode(cx, b.p, &word) == 4 && word == len + 4);
		CHECK(memcmp(b.p + 4, src, len) == 0);
		CHECK(QLstring_tlvdecode(cx, b.p, &back) == len + 4);
		CHECK(back != NULL && QLstring_length(cx, back) == (SSIZE_T)len);
		{
			/* Re-encoding the decoded string must give the very same bytes. */
			struct bytes again = flat(QLstring_tlvencode(cx, back, &n), len + 4);
			CHECK(memcmp(again.p, b.p, b.n) == 0);
			free(again.p);
		}
		free(b.p);
	}
	{
		struct QLstring *ab = QLstring_new_from_cstring(cx, "ab");
		WANT("empty string", flat(QLstring_tlvencode(cx, QLstring_new(cx), &n), 4), 0, 0, 0, 4);
		struct QLstring *record;
		/* "ab" gives the length word 6 followed by 61 62. */
		WANT("string ab", flat(QLstring_tlvencode(cx, ab, &n), 6), 0, 0, 0, 6, 0x61, 0x62);

		/* The record shares no chunk with the string it was made from. */
		record = QLstring_tlvencode(cx, ab, &n);
		/* Appending to the record and to the source string separately; shared storage would let
		   one change show up in the other. */
		QLstring_add_cstring(cx, record, "zz");
		QLstring_add_cstring(cx, ab, "c");
		CHECK(QLstring_isequal(cx, ab, cstr("abc")));
		/* The record has grown to eight bytes, but its length word still reads 6: the word is data
		   and is not recomputed. */
		WANT("record after changes", flat(record, 8), 0, 0, 0, 6, 0x61, 0x62, 0x7A, 0x7A);
	}
}

/* ---- tagged types -------------------------------------------------------- */

static void test_tagged(void)
{
	unsigned int n;
	union Pair *p;
	struct bytes b;

	/* Tag word 1, then length 15: an 8-byte header, one int8 byte and a 6-byte string record. */
	b = flat(Pair_tlvencode(cx, Pair_newset_pair(cx, 5, cstr("ab")), &n), 15);
	CHECK(n == 15);
	WANT("pair 5 ab", b, 0, 0, 0, 1, 0, 0, 0, 0x0F, 5, 0, 0, 0, 6, 0x61, 0x62);
	/* Cleared first, so the p != NULL check proves the decoder stored a value. */
	p = NULL;
	CHECK(Pair_tlvdecode(cx, b.p, &p) == 15);
	CHECK(p != NULL && GETTAG(p) == pair && Pair_get_pair_m1(cx, p) == 5 &&
	      QLstring_isequal(cx, Pair_get_pair_m2(cx, p), cstr("ab")));
	free(b.p);

	/* An alternative without fields is the 8-byte header alone, its length word 8. */
	WANT("none", flat(Pair_tlvencode(cx, Pair_newset_none(cx), &n), 8), 0, 0, 0, 2, 0, 0, 0, 8);
	/* The length 10 is the 8-byte header plus the two bytes of 0x1234. */
	b = flat(Pair_tlvencode(cx, Pair_newset_ten(cx, 0x1234), &n), 10);
	WANT("ten", b, 0, 0, 0, 10, 0, 0, 0, 10, 0x12, 0x34);
	CHECK(Pair_tlvdecode(cx, b.p, &p) == 10 && GETTAG(p) == ten && Pair_get_ten_m1(cx, p) == 0x1234);
	free(b.p);
	b = flat(Pair_tlvencode(cx, Pair_newset_eleven(cx), &n), 8);
	WANT("eleven", b, 0, 0, 0, 11, 0, 0, 0, 8);
	CHECK(Pair_tlvdecode(cx, b.p, &p) == 8 && GETTAG(p) == eleven);
	free(b.p);

	/* An object whose tag is none of the type's alternatives. */
	WANT("foreign tag", flat(Pair_tlvencode(cx, (union Pair *)Tree_newset_leaf(cx, 1), &n), 8),
	     0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8);

	/* Unknown type numbers decode to NULL and are stepped over whole. */
	b = copy("\xFF\xFF\xFF\xFF\0\0\0\x08", 8);
	/* Set to a live object first, so p == NULL shows that the decoder overwrote it. */
	p = Pair_newset_none(cx);
	CHECK(Pair_tlvdecode(cx, b.p, &p) == 8 && p == NULL);
	free(b.p);
	/* Tag 3 with four payload bytes: the whole 12 bytes are consumed and the result is NULL. */
	b = copy("\0\0\0\x03\0\0\0\x0C\x01\x02\x03\x04", 12);
	p = Pair_newset_none(cx);
	CHECK(Pair_tlvdecode(cx, b.p, &p) == 12 && p == NULL);
	free(b.p);

	/* A record of an alternative without fields. */
	b = copy("\0\0\0\x02\0\0\0\x08", 8);
	CHECK(Pair_tlvdecode(cx, b.p, &p) == 8 && p != NULL && GETTAG(p) == none);
	free(b.p);
}

static void test_wide(void)
{
	unsigned int n;
	/* Each field holds an extreme of its type, so every byte of the expected record is 0x80, 0x7F
	   or 0xFF. */
	union Wide *w = Wide_newset_wide(cx, SCHAR_MIN, SHRT_MAX, -2147483647L - 1, LLONG_MAX, INT_MIN, UCHAR_MAX,
	                                 USHRT_MAX, 4294967295UL, ULLONG_MAX, UINT_MAX);
	union Wide *back = NULL;
	/* 8 header bytes plus field widths 1+2+4+8+4+1+2+4+8+4 = 38 makes 46, the length word below. */
	struct bytes b = flat(Wide_tlvencode(cx, w, &n), 8 + 1 + 2 + 4 + 8 + 4 + 1 + 2 + 4 + 8 + 4);

	WANT("wide", b, 0, 0, 0, 1, 0, 0, 0, 46,            /* T, L */
	     0x80,                                           /* int8 */
	     0x7F, 0xFF,                                     /* int16 */
	     0x80, 0, 0, 0,                                  /* int32 */
	     0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, /* int64 */
	     0x80, 0, 0, 0,                                  /* int */
	     0xFF,                                           /* uint8 */
	     0xFF, 0xFF,                                     /* uint16 */
	     0xFF, 0xFF, 0xFF, 0xFF,                         /* uint32 */
	     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, /* uint64 */
	     0xFF, 0xFF, 0xFF, 0xFF);                        /* uint */
	CHECK(Wide_tlvdecode(cx, b.p, &back) == 46);
	CHECK(back != NULL && Wide_isequal(cx, w, back));
	free(b.p);
}

/* ---- containers and recursion -------------------------------------------- */

static union Tree *tree(int depth, long *next)
{
	/* A leaf's value is a running count times -7919, so leaves differ within a tree and across
	   trees built with the same counter; depth d gives 2^d leaves. */
	if (depth == 0)
		return Tree_newset_leaf(cx, (*next)++ * -7919L);
	return Tree_newset_node(cx, tree(depth - 1, next), tree(depth - 1, next));
}

/* Wraps a leaf holding the int32 maximum in `depth` nodes, each with a counted leaf on the left:
   chain(2) is node(leaf 0, node(leaf 1, leaf max)). */
static union Tree *chain(int depth)
{
	union Tree *t = Tree_newset_leaf(cx, 2147483647L);
	while (depth-- > 0)
		t = Tree_newset_node(cx, Tree_newset_leaf(cx, depth), t);
	return t;
}

static void test_containers(void)
{
	unsigned int n, i, j;
	struct Ints *ints = Ints_new(cx), *ints_back = NULL;
	struct Names *names = Names_new(cx), *names_back = NULL;
	struct Grid *grid = Grid_new(cx), *grid_back = NULL;
	struct Trees *trees = Trees_new(cx), *trees_back = NULL;
	struct bytes b;
	char text[300];
	long next = 0;

	/* An empty container is its four-byte length word alone. */
	WANT("empty container", flat(Ints_tlvencode(cx, ints, &n), 4), 0, 0, 0, 4);
	CHECK(n == 4);
	Ints_add(cx, ints, 1);
	Ints_add(cx, ints, -2);
	/* 1 and -2 as big-endian int16: 00 01 FF FE, after the length word 8. */
	WANT("ints 1 -2", flat(Ints_tlvencode(cx, ints, &n), 8), 0, 0, 0, 8, 0, 1, 0xFF, 0xFE);
	b = copy("\0\0\0\x08\0\x01\xFF\xFE", 8);
	CHECK(Ints_tlvdecode(cx, b.p, &ints_back) == 8 && Ints_length(cx, ints_back) == 2 &&
	      Ints_get(cx, ints_back, 0) == 1 && Ints_get(cx, ints_back, 1) == -2);
	free(b.p);
	b = copy("\0\0\0\x04", 4);
	CHECK(Ints_tlvdecode(cx, b.p, &ints_back) == 4 && Ints_length(cx, ints_back) == 0);
	free(b.p);

	/* 27 elements: three chunks, listed in the order they were added. */
	for (i = 2; i < 27; i++)
		Ints_add(cx, ints, (short)(i * 1000 - 13000));
	/* The length word plus two bytes for each of the 27 elements. */
	b = flat(Ints_tlvencode(cx, ints, &n), 4 + 27 * 2);
	for (i = 2; i < 27; i++) {
		short v;
		/* Reads each element at its own offset, showing that the elements are written in the order
		   they were added. */
		int16_tlvdecode(cx, b.p + 4 + 2 * i, &v);
		CHECK(v == (short)(i * 1000 - 13000));
	}
	CHECK(Ints_tlvdecode(cx, b.p, &ints_back) == b.n && Ints_isequal(cx, ints, ints_back));
	free(b.p);

	/* Strings of many lengths, several across chunk boundaries. */
	for (i = 0; i < sizeof text; i++)
		text[i] = (char)('a' + i % 26);
	for (i = 0; i < 30; i++)
		Names_add(cx, names, QLstring_new_from_chararray(cx, text, (SSIZE_T)(i * 10)));
	/* 30 four-byte string headers plus 10 × (0 + 1 + … + 29) = 4350 text bytes. */
	b = flat(Names_tlvencode(cx, names, &n), 4 + 30 * 4 + 10 * (29 * 30 / 2));
	CHECK(Names_tlvdecode(cx, b.p, &names_back) == b.n && Names_length(cx, names_back) == 30);
	for (i = 0; i < 30; i++)
		CHECK(QLstring_isequal(cx, Names_get(cx, names_back, (int)i), Names_get(cx, names, (int)i)));
	free(b.p);

	/* A container of containers, rows of 0 to 15 elements. */
	for (i = 0; i < 16; i++) {
		/* Row i holds i elements, so the first row is empty. */
		struct Ints *row = Ints_new(cx);
		for (j = 0; j < i; j++)
			Ints_add(cx, row, (short)(i * 100 + j));
		Grid_add(cx, grid, row);
	}
	/* 16 row headers plus 2 × (0 + … + 15) = 240 element bytes. */
	b = flat(Grid_tlvencode(cx, grid, &n), 4 + 16 * 4 + 2 * (15 * 16 / 2));
	CHECK(Grid_tlvdecode(cx, b.p, &grid_back) == b.n && Grid_length(cx, grid_back) == 16);
	for (i = 0; i < 16; i++)
		CHECK(Ints_isequal(cx, Grid_get(cx, grid_back, (int)i), Grid_get(cx, grid, (int)i)));
	free(b.p);

	/* Trees: balanced ones and a deep chain, nested in a container. */
	for (i = 0; i < 14; i++)
		Trees_add(cx, trees, tree((int)(i % 6), &next));
	/* A chain 300 nodes deep, so decoding recurses through many levels. */
	Trees_add(cx, trees, chain(300));
	/* FLAT takes the size from the count the encoder stores, as it is not computed here. */
	b = FLAT(Trees_tlvencode(cx, trees, &n));
	CHECK(Trees_tlvdecode(cx, b.p, &trees_back) == b.n && Trees_length(cx, trees_back) == 15);
	CHECK(Trees_isequal(cx, trees, trees_back));
	{
		/* Re-encoding the decoded trees must reproduce the record byte for byte. */
		struct bytes again = flat(Trees_tlvencode(cx, trees_back, &n), b.n);
		CHECK(memcmp(again.p, b.p, b.n) == 0);
		free(again.p);
	}
	free(b.p);
}

/* ---- dump ---------------------------------------------------------------- */

static void dump(const char *what, struct bytes b)
{
	unsigned int i;
	printf("%s:", what);
	for (i = 0; i < b.n; i++)
		printf(" %02X", (unsigned char)b.p[i]);
	printf("\n");
	free(b.p);
}

/* Only fixed inputs, so every run prints the same lines; builds for different word sizes should
   print identical bytes. */
static void dump_all(void)
{
	unsigned int n;
	long next = 0;
	struct Trees *trees = Trees_new(cx);
	struct Names *names = Names_new(cx);
	char text[300];
	int i;

	/* The cast wraps values past 255, so the 300 bytes cover every byte value. */
	for (i = 0; i < 300; i++)
		text[i] = (char)i;
	Trees_add(cx, trees, tree(3, &next));
	Trees_add(cx, trees, chain(4));
	Names_add(cx, names, QLstring_new_from_chararray(cx, text, 300));
	Names_add(cx, names, cstr("x"));
	dump("int32", FLAT(int32_tlvencode(cx, -2147483647L - 1, &n)));
	dump("int32 little", FLAT(int32_tlvencode_little(cx, -5, &n)));
	dump("uint32", FLAT(uint32_tlvencode(cx, 4294967295UL, &n)));
	dump("uint32 little", FLAT(uint32_tlvencode_little(cx, 0x89ABCDEFUL, &n)));
	dump("int64", FLAT(int64_tlvencode(cx, LLONG_MIN + 5, &n)));
	dump("uint", FLAT(uint_tlvencode(cx, UINT_MAX - 1, &n)));
	/* Negative and large values in every field width, so any sign or width difference between
	   builds shows in the output. */
	dump("wide", FLAT(Wide_tlvencode(cx,
	                                 Wide_newset_wide(cx, -5, -300, -70000, -5000000000LL, -7, 200, 60000,
	                                                  3000000000UL, 10000000000000000000ULL, 4000000000U),
	                                 &n)));
	dump("trees", FLAT(Trees_tlvencode(cx, trees, &n)));
	dump("names", FLAT(Names_tlvencode(cx, names, &n)));
}

int main(int argc, char **argv)
{
	cx = GC_CONTEXT_NEW();
	/* Dump mode runs no checks and always exits 0. */
	if (argc > 1 && strcmp(argv[1], "dump") == 0) {
		dump_all();
		return 0;
	}
	/* The tests share cx and add to the failures count; none depends on another's objects. */
	test_integers();
	test_strings();
	test_tagged();
	test_wide();
	test_containers();
	/* A non-zero exit status when any CHECK failed. */
	if (failures) {
		printf("tlv user: %d checks failed\n", failures);
		return 1;
	}
	printf("tlv user: all checks passed\n");
	return 0;
}
