/* One side of the codec's before/after benchmark: built with one library of
 * bench/codec/bench.kv into a shared object of its own, so that two
 * libraries (the compiler's output before and after a change) are timed in
 * one process, round after round. It builds the values of a case, encodes
 * them, and decodes the bytes of their record. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "GCfunc.h"
#include "Nest.h"
#include "Rec.h"
#include "Recs.h"
#include "Sub.h"
#include "Subs.h"

static struct GC_context *cx;
static struct Recs *recs;
static union Nest *nest;
static char *bytes;
static unsigned int length;

/* Builds the value of the case (0: n records, 1: records nested n deep)
 * and the bytes of its record, and collects. */
void bench_side_fill(int what, long n)
{
	struct QLstring *enc;
	long i, k;
	if (cx == NULL)
		cx = GC_CONTEXT_NEW();
	recs = Recs_getroot(cx);
	Recs_removeall(cx, recs);
	nest = NULL;
	if (what == 0) {
		for (i = 0; i < n; i++) {
			struct Subs *subs = Subs_new(cx);
			for (k = 0; k < 20; k++)
				Subs_add(cx, subs, Sub_newset_sub(cx, i * 20 + k, k));
			Recs_add(cx, recs, Rec_newset_rec(cx, i, i * 7, (i * 13) % 100000, (long long)i * 1000003LL,
			                                  (unsigned long)i * 17UL,
			                                  QLstring_new_from_cstring(cx, "a string of 24 bytes...."), subs));
		}
		enc = Recs_tlvencode(cx, recs, &length);
	} else {
		union Nest *below = Nest_newset_leaf(cx, 0);
		for (i = 1; i < n - 1; i++)
			below = Nest_newset_node(cx, i, below);
		nest = Nest_getroot_node(cx);
		Nest_set_node_m1(cx, nest, n);
		Nest_set_node_m2(cx, nest, below);
		enc = Nest_tlvencode(cx, nest, &length);
	}
	free(bytes);
	bytes = malloc(length);
	if (QLstring_to_chararray(cx, enc, bytes, length) != (SSIZE_T)length) {
		fprintf(stderr, "no record\n");
		exit(1);
	}
	GC_do_minor(cx);
}

/* Encodes (mode 0) or decodes (mode 1) the value of the case; returns the
 * bytes of the record. */
unsigned long bench_side_run(int what, int mode)
{
	unsigned int len = 0;
	if (mode == 0) {
		if (what == 0)
			(void)Recs_tlvencode(cx, recs, &len);
		else
			(void)Nest_tlvencode(cx, nest, &len);
	} else if (what == 0) {
		struct Recs *back;
		len = Recs_tlvdecode(cx, bytes, &back);
	} else {
		union Nest *back;
		len = Nest_tlvdecode(cx, bytes, &back);
	}
	return len;
}

void bench_side_collect(void)
{
	GC_do_minor(cx);
}
