/* The methods that walk a value on chains: show, tlvencode, the bounded
 * TLV decoder and isequal of a Bin chain (tests/emitters/walks/e2e/deep.kv)
 * `depth` levels deep, each level a "bin" record holding a leaf and the
 * rest, nested through the second field (or the first with "left"). Each
 * method runs in a function of its own, 100,000 levels in all, so that
 * callgrind's inclusive count of the function divided by 100,000 gives
 * its instructions per level (bench/codec/walk_chain.sh).
 *
 * Usage: walk_chain DEPTH [left] */
#include <stdio.h>
#include <stdlib.h>

#include "Bin.h"
#include "GCfunc.h"

static union Bin *chain(struct GC_context *cx, long depth, int left)
{
	union Bin *b = Bin_newset_leaf(cx, 0);
	long i;
	for (i = 0; i < depth; i++) {
		union Bin *leaf = Bin_newset_leaf(cx, (long)i);
		b = left ? Bin_newset_bin(cx, b, leaf) : Bin_newset_bin(cx, leaf, b);
	}
	return b;
}

__attribute__((noinline)) void run_show(struct GC_context *cx, union Bin *b, long reps)
{
	long r;
	for (r = 0; r < reps; r++)
		(void)Bin_show(cx, b);
}

__attribute__((noinline)) void run_encode(struct GC_context *cx, union Bin *b, long reps)
{
	unsigned int n;
	long r;
	for (r = 0; r < reps; r++)
		(void)Bin_tlvencode(cx, b, &n);
}

__attribute__((noinline)) void run_decode(struct GC_context *cx, const char *record, unsigned int n, long reps)
{
	union Bin *x;
	long r;
	for (r = 0; r < reps; r++)
		(void)Bin_tlvdecode_bounded(cx, record, n, &x);
}

__attribute__((noinline)) int run_isequal(struct GC_context *cx, union Bin *a, union Bin *b, long reps)
{
	long r;
	int equal = 0;
	for (r = 0; r < reps; r++)
		equal += Bin_isequal(cx, a, b);
	return equal;
}

int main(int argc, char **argv)
{
	long depth = argc > 1 ? atol(argv[1]) : 100;
	int left = argc > 2 && argv[2][0] == 'l';
	long reps = depth > 0 && depth <= 100000 ? 100000 / depth : 1;
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Bin *a = chain(cx, depth, left), *b = chain(cx, depth, left);
	unsigned int n = 0;
	struct QLstring *s = Bin_tlvencode(cx, a, &n);
	char *record = malloc(n);
	if (record == NULL)
		return 1;
	QLstring_to_chararray(cx, s, record, n);
	run_show(cx, a, reps);
	run_encode(cx, a, reps);
	run_decode(cx, record, n, reps);
	printf("%d of %ld equal\n", run_isequal(cx, a, b, reps), reps);
	free(record);
	return 0;
}
