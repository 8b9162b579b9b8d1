/* Built against the library generated with -w: this program replaces the
 * encoder that appends a Pair record with one that writes nothing but
 * reports the count given on the command line, so a container of one Pair
 * adds that count to its own 4 bytes. Up to 0xFFFFFFFB the container's
 * length word holds the sum; past it no length word can, and the encoder
 * must end the process with abort() instead of writing a wrapped length.
 *
 * Usage: length_override COUNT (hexadecimal); prints the container's
 * length word. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "QLstring.h"
#include "Pair.h"
#include "Pairs.h"

static unsigned int reported;

struct QLstring *Pair_tlvencode_append(struct GC_context *cx, struct QLstring *tail, union Pair *x, unsigned int *length)
{
	(void)cx;
	(void)x;
	*length = reported;
	return tail;
}

int main(int argc, char **argv)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	struct Pairs *pairs = Pairs_new(cx);
	unsigned char word[4];
	unsigned int n = 0;
	if (argc != 2)
		return 2;
	reported = (unsigned int)strtoul(argv[1], NULL, 16);
	Pairs_add(cx, pairs, Pair_new_none(cx));
	QLstring_to_chararray(cx, Pairs_tlvencode(cx, pairs, &n), (char *)word, 4);
	printf("%02X %02X %02X %02X count %X\n", word[0], word[1], word[2], word[3], n);
	return 0;
}
