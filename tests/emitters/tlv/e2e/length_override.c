/* Built against the library generated with -w: this program replaces the
 * body of the encoder that appends a Pair record (origPair_tlvencode_append,
 * a plain function, which the library calls rather than the public
 * Pair_tlvencode_append), and the step that writes a Nest record in the
 * walk of the encoders, with ones that write nothing but report the count
 * given on the command line, so a
 * container of one Pair or one Nest adds that count to its own 4 bytes. Up
 * to 0xFFFFFFFB the container's length word holds the sum; past it no
 * length word can, and the encoder must end the process with abort()
 * instead of writing a wrapped length.
 *
 * The step is one of the library's own functions: its prototype and the
 * walk's structures come from 00Library.h.
 *
 * Usage: length_override COUNT (hexadecimal) pair|nest; prints the
 * container's length word. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "00Library.h"
#include "QLstring.h"
#include "Nest.h"
#include "Nests.h"
#include "Pair.h"
#include "Pairs.h"

static unsigned int reported;

struct QLstring *origPair_tlvencode_append(struct GC_context *cx, struct QLstring *tail, union Pair *x,
                                           unsigned int *length)
{
	(void)cx;
	(void)x;
	*length = reported;
	return tail;
}

unsigned long Nest_tlvencode_step(struct GC_context *cx, struct GC_walker *walk, struct GC_walk_frame *frame, void *obj,
                                  void *other, int at)
{
	(void)cx;
	(void)walk;
	(void)frame;
	(void)obj;
	(void)other;
	(void)at;
	return reported;
}

int main(int argc, char **argv)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	struct QLstring *record;
	unsigned char word[4];
	unsigned int n = 0;
	if (argc != 3)
		return 2;
	reported = (unsigned int)strtoul(argv[1], NULL, 16);
	if (strcmp(argv[2], "pair") == 0) {
		struct Pairs *pairs = Pairs_new(cx);
		Pairs_add(cx, pairs, Pair_new_none(cx));
		record = Pairs_tlvencode(cx, pairs, &n);
	} else {
		struct Nests *nests = Nests_new(cx);
		Nests_add(cx, nests, Nest_newset_leaf(cx, 1));
		record = Nests_tlvencode(cx, nests, &n);
	}
	QLstring_to_chararray(cx, record, (char *)word, 4);
	printf("%02X %02X %02X %02X count %X\n", word[0], word[1], word[2], word[3], n);
	return 0;
}
