/* One side of the isequal benchmark: built with one library of
 * bench/codec/bench.kv into a shared object of its own, so that two
 * libraries (the compiler's output before and after a change) are measured
 * in one process, round after round. It builds pairs of equal values and
 * compares them. */
#include "GCfunc.h"
#include "Ints.h"
#include "Nest.h"
#include "Rec.h"
#include "Recs.h"
#include "Sub.h"
#include "Subs.h"

static struct GC_context *cx;
static struct Recs *recs_a, *recs_b;
static union Nest *nest_a, *nest_b;
static struct Ints *ints_a, *ints_b;

static struct Recs *recs(long count)
{
	struct Recs *r = Recs_new(cx);
	long i, k;
	for (i = 0; i < count; i++) {
		struct Subs *subs = Subs_new(cx);
		for (k = 0; k < 20; k++)
			Subs_add(cx, subs, Sub_newset_sub(cx, i + k, -k));
		Recs_add(cx, r, Rec_newset_rec(cx, i, -i, 1000 * i, 1234567890123LL + i, (unsigned long)i,
		                               QLstring_new_from_cstring(cx, "a string of 24 bytes...."), subs));
	}
	return r;
}

static union Nest *nest(long depth)
{
	union Nest *n = Nest_newset_leaf(cx, 0);
	long i;
	for (i = 1; i < depth; i++)
		n = Nest_newset_node(cx, i, n);
	return n;
}

static struct Ints *ints(long count)
{
	struct Ints *l = Ints_new(cx);
	long i;
	for (i = 0; i < count; i++)
		Ints_add(cx, l, i * 7);
	return l;
}

/* Builds the pairs of the case (records, nesting or integers) of size n. */
void bench_side_fill(int what, long n)
{
	if (cx == NULL)
		cx = GC_CONTEXT_NEW();
	switch (what) {
	case 0:
		recs_a = recs(n);
		recs_b = recs(n);
		break;
	case 1:
		nest_a = nest(n);
		nest_b = nest(n);
		break;
	default:
		ints_a = ints(n);
		ints_b = ints(n);
		break;
	}
}

int bench_side_compare(int what)
{
	switch (what) {
	case 0:
		return Recs_isequal(cx, recs_a, recs_b);
	case 1:
		return Nest_isequal(cx, nest_a, nest_b);
	default:
		return Ints_isequal(cx, ints_a, ints_b);
	}
}
