/*
 * The entry points of codec.kv agree on their limits: values nested as deep
 * as the decoders accept (TLV_DECODE_MAX_DEPTH, which the test sets when it
 * builds the library and this program) print, read back from their
 * text, compare equal, encode and decode back; one level deeper, the decoder
 * refuses the record and the reader the text, where it begins too deep,
 * also where the deepest record is of a type read by plain calls. A
 * long list of values without fields does the same at any length. The test
 * runs this on an 8 MB stack, also unoptimised under the sanitizers.
 *
 * Prints "limits user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "Deep.h"
#include "Pair.h"
#include "Strand.h"
#include "Tree.h"
#include "Trees.h"
#include "check.h"

static struct GC_context *cx;

/* The text of a printed value (printed texts hold no NUL byte). */
static char *text_of(struct QLstring *s)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

/* A chain of `levels` values: nodes whose first field goes on, a leaf at
 * the end. */
static union Tree *chain(int levels)
{
	union Tree *t = Tree_newset_leaf(cx, 7);
	while (--levels > 0)
		t = Tree_newset_node(cx, t, Tree_newset_leaf(cx, levels));
	return t;
}

/* `levels` (2 or more) records deep: strands, the last holding a pair, the
 * deepest record. */
static union Strand *strand(int levels)
{
	union Strand *s = Strand_newset_end(cx, Pair_newset_ten(cx, 10));
	while (--levels > 1)
		s = Strand_newset_more(cx, s, Pair_newset_ten(cx, (unsigned short)levels));
	return s;
}

static struct Deep *lists(int levels)
{
	struct Deep *d = Deep_new(cx);
	while (--levels > 0) {
		struct Deep *outer = Deep_new(cx);
		Deep_add(cx, outer, d);
		d = outer;
	}
	return d;
}

/* What every entry point does with one value: `fits` when it nests no
 * deeper than the decoders accept. */
#define AGREE(T, ctype, value, fits)                                                           \
	do {                                                                                   \
		ctype back = NULL;                                                             \
		unsigned int size = 0;                                                         \
		char *text = text_of(T##_show(cx, value)), *again, *bytes;                     \
		const char *r = T##_read(cx, text, &back, NULL);                               \
		struct QLstring *record = T##_tlvencode(cx, value, &size);                     \
		bytes = malloc(size);                                                          \
		QLstring_to_chararray(cx, record, bytes, (SSIZE_T)size);                       \
		if (fits) {                                                                    \
			CHECK(r == NULL && T##_isequal(cx, value, back));                      \
			again = r == NULL ? text_of(T##_show(cx, back)) : NULL;                \
			CHECK(again != NULL && strcmp(text, again) == 0);                      \
			free(again);                                                           \
			back = NULL;                                                           \
			CHECK(T##_tlvdecode_bounded(cx, bytes, size, &back) == size &&         \
			      T##_isequal(cx, value, back));                                   \
		} else {                                                                       \
			CHECK(r != NULL && r > text && r < text + strlen(text));               \
			CHECK(T##_tlvdecode_bounded(cx, bytes, size, &back) == 0 && back == NULL); \
		}                                                                              \
		free(bytes);                                                                   \
		free(text);                                                                    \
	} while (0)

int main(void)
{
	const int limit = TLV_DECODE_MAX_DEPTH;
	struct Trees *leaves;
	int i;

	cx = GC_CONTEXT_NEW();
	AGREE(Tree, union Tree *, chain(limit), 1);
	AGREE(Tree, union Tree *, chain(limit + 1), 0);
	AGREE(Strand, union Strand *, strand(limit), 1);
	AGREE(Strand, union Strand *, strand(limit + 1), 0);
	AGREE(Deep, struct Deep *, lists(limit), 1);
	AGREE(Deep, struct Deep *, lists(limit + 1), 0);
	GC_do_major(cx);
	leaves = Trees_new(cx);
	for (i = 0; i < 100000; i++)
		Trees_add(cx, leaves, i % 3 == 0 ? NULL : Tree_newset_leaf(cx, i));
	AGREE(Trees, struct Trees *, leaves, 1);
	if (failures != 0) {
		printf("limits user: %d checks failed\n", failures);
		return 1;
	}
	printf("limits user: all checks passed\n");
	return 0;
}
