/* The generated TLV codec (bench.kv) against protobuf-c (bench.proto) on
 * the same data: a list of n integers (encode), 1,000 and 10,000 records of
 * five integers, a 24-byte string and 20 sub-records (encode, decode, and
 * encode followed by decode), and records nested 10 to 100,000 deep
 * (encode). protobuf-c's decoder of a long repeated field grows faster than
 * the field (per record it is several times slower at 10,000 records than at
 * 1,000), hence both counts.
 *
 * The generated encoders return a chain of chunks; its decoders read a
 * contiguous buffer, so "encode+decode" copies the chain into one buffer
 * before decoding, as a program that decodes what it encoded must. */
#include <stdint.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "QLstring.h"
#include "00PrimInt.h"
#include "Ints.h"
#include "Sub.h"
#include "Subs.h"
#include "Rec.h"
#include "Recs.h"
#include "Nest.h"
#include "bench.pb-c.h"

#include "measure.h"

/* The one collector context that every generated call in this file uses; `body` creates it on the
   large-stack thread before any fill runs. */
static struct GC_context *cx;
/* Each timed operation stores its result here, and because the variable is volatile the compiler
   cannot drop the work as unused. */
static volatile uintptr_t sink;

static void collect(void *arg)
{
	(void)arg;
	/* This is the cleanup of the generated sides. The minor collection runs between timed batches,
	   so garbage from the encoders and decoders is reclaimed outside the measured time. */
	GC_do_minor(cx);
}

/* ---- a list of n integers ------------------------------------------------ */

static struct Ints *ints_root;
/* The protobuf-c copy of the same list; `ints_fill` replaces its array for each size. */
static Ref__Ints ints_msg = REF__INTS__INIT;

static void ints_fill(long n)
{
	long i;
	/* Empties the list of the previous size, so both sides hold exactly `n` elements after the
	   refill. */
	Ints_removeall(cx, ints_root);
	free(ints_msg.v);
	ints_msg.v = malloc(sizeof(int32_t) * (size_t)n);
	ints_msg.n_v = (size_t)n;
	for (i = 0; i < n; i++) {
		/* Both sides get identical values. For example, i = 2 gives 74. */
		long v = (i * 37) % 1000003;
		Ints_add(cx, ints_root, v);
		ints_msg.v[i] = (int32_t)v;
	}
	GC_do_minor(cx);
}

static void gen_ints_encode(void *arg)
{
	unsigned int len;
	(void)arg;
	/* The returned chunk chain is only kept in `sink` and becomes garbage for the next `collect`. */
	sink = (uintptr_t)Ints_tlvencode(cx, ints_root, &len);
}

static void ref_ints_encode(void *arg)
{
	/* Sizing, allocating and freeing the output are timed together with packing, since the
	   generated encoder allocates its own output. */
	size_t size = ref__ints__get_packed_size(&ints_msg);
	uint8_t *buf = malloc(size);
	(void)arg;
	sink = ref__ints__pack(&ints_msg, buf);
	free(buf);
}

/* ---- records ----------------------------------------------------------- */

#define SUBS 20

static struct Recs *recs_root;
static Ref__Recs recs_msg = REF__RECS__INIT;
static char *gen_bytes;
static unsigned int gen_len;
static uint8_t *ref_bytes;
static size_t ref_len;

/* The record count that `body` prints and divides by. */
static long recs_n;

/* `count` records on both sides; the previous ones are left as garbage. */
static void recs_fill(long count)
{
	long i, j;
	recs_n = count;
	recs_root = Recs_getroot(cx);
	Recs_removeall(cx, recs_root);
	recs_msg.n_recs = (size_t)count;
	recs_msg.recs = malloc(sizeof(Ref__Rec *) * (size_t)count);
	for (i = 0; i < count; i++) {
		char s[32];
		long a = i, b = i * 7, c = (i * 13) % 100000;
		long long d = (long long)i * 1000003LL;
		unsigned long e = (unsigned long)i * 17UL;
		struct Subs *subs = Subs_new(cx);
		Ref__Rec *r = malloc(sizeof *r);
		ref__rec__init(r);
		/* The string is always 24 bytes: "rec:" plus 20 zero-padded digits. For example, i = 5
		   gives "rec:00000000000000000005", which fits `s[32]` with its terminator. */
		snprintf(s, sizeof s, "rec:%020ld", i);
		r->a = (int32_t)a, r->b = (int32_t)b, r->c = (int32_t)c, r->d = d, r->e = (uint32_t)e;
		r->s = strdup(s);
		r->n_subs = SUBS;
		r->subs = malloc(sizeof(Ref__Sub *) * SUBS);
		for (j = 0; j < SUBS; j++) {
			/* Sub-record values are unique across the whole list. For example, record 3, sub 4
			   gives sa = 64 and sb = 4. */
			long sa = i * SUBS + j, sb = j;
			Ref__Sub *sub = malloc(sizeof *sub);
			ref__sub__init(sub);
			sub->a = (int32_t)sa, sub->b = (int32_t)sb;
			r->subs[j] = sub;
			Subs_add(cx, subs, Sub_newset_sub(cx, sa, sb));
		}
		recs_msg.recs[i] = r;
		Recs_add(cx, recs_root, Rec_newset_rec(cx, a, b, c, d, e, QLstring_new_from_cstring(cx, s), subs));
	}
	GC_do_minor(cx);

	{
		/* Encodes once to keep contiguous bytes for the decode case. The program exits unless the
		   copy has the full length, decoding consumes exactly those bytes, and the result equals
		   the original. */
		struct QLstring *enc = Recs_tlvencode(cx, recs_root, &gen_len);
		struct Recs *back = NULL;
		free(gen_bytes);
		gen_bytes = malloc(gen_len);
		if (QLstring_to_chararray(cx, enc, gen_bytes, gen_len) != (SSIZE_T)gen_len ||
		    Recs_tlvdecode(cx, gen_bytes, &back) != gen_len || !Recs_isequal(cx, back, recs_root)) {
			fprintf(stderr, "generated records do not round-trip\n");
			exit(1);
		}
	}
	{
		Ref__Recs *back;
		/* The reference bytes for `ref_recs_decode`. The round trip is checked by record count
		   only. */
		ref_len = ref__recs__get_packed_size(&recs_msg);
		free(ref_bytes);
		ref_bytes = malloc(ref_len);
		ref__recs__pack(&recs_msg, ref_bytes);
		back = ref__recs__unpack(NULL, ref_len, ref_bytes);
		if (back == NULL || back->n_recs != (size_t)count) {
			fprintf(stderr, "reference records do not round-trip\n");
			exit(1);
		}
		ref__recs__free_unpacked(back, NULL);
	}
	/* Reclaims what the checks allocated, so the first timed batch does not pay for it. */
	GC_do_minor(cx);
}

static void gen_recs_encode(void *arg)
{
	unsigned int len;
	(void)arg;
	sink = (uintptr_t)Recs_tlvencode(cx, recs_root, &len);
}

static void ref_recs_encode(void *arg)
{
	size_t size = ref__recs__get_packed_size(&recs_msg);
	uint8_t *buf = malloc(size);
	(void)arg;
	sink = ref__recs__pack(&recs_msg, buf);
	free(buf);
}

static void gen_recs_decode(void *arg)
{
	struct Recs *back;
	(void)arg;
	/* Decodes the same buffer every time, and `back` is left for `collect`. */
	sink = Recs_tlvdecode(cx, gen_bytes, &back);
}

static void ref_recs_decode(void *arg)
{
	/* Both the unpacking and the freeing of the result are timed. */
	Ref__Recs *back = ref__recs__unpack(NULL, ref_len, ref_bytes);
	(void)arg;
	sink = back->n_recs;
	ref__recs__free_unpacked(back, NULL);
}

static void gen_recs_roundtrip(void *arg)
{
	unsigned int len;
	struct Recs *back;
	struct QLstring *enc = Recs_tlvencode(cx, recs_root, &len);
	/* The copy into one contiguous buffer is part of the timed round trip. */
	char *buf = malloc(len);
	(void)arg;
	QLstring_to_chararray(cx, enc, buf, len);
	sink = Recs_tlvdecode(cx, buf, &back);
	free(buf);
}

static void ref_recs_roundtrip(void *arg)
{
	Ref__Recs *back;
	size_t size = ref__recs__get_packed_size(&recs_msg);
	uint8_t *buf = malloc(size);
	(void)arg;
	ref__recs__pack(&recs_msg, buf);
	back = ref__recs__unpack(NULL, size, buf);
	sink = back->n_recs;
	ref__recs__free_unpacked(back, NULL);
	free(buf);
}

/* ---- nesting ------------------------------------------------------------- */

static union Nest *nest_root;
static Ref__Nest *nest_nodes;

/* A chain of `depth` records: the root node, nodes below it, a leaf. */
static void nest_fill(long depth)
{
	union Nest *below;
	long k;
	/* The leaf, the loop's nodes and the root together give `depth` levels. For example, depth 10
	   gives a leaf, 8 nodes and the root. */
	below = Nest_newset_leaf(cx, 0);
	for (k = 1; k < depth - 1; k++)
		below = Nest_newset_node(cx, k, below);
	nest_root = Nest_getroot_node(cx);
	/* The root holds `depth`, matching the top value of the reference chain. */
	Nest_set_node_m1(cx, nest_root, depth);
	Nest_set_node_m2(cx, nest_root, below);
	GC_do_minor(cx);

	free(nest_nodes);
	nest_nodes = malloc(sizeof(Ref__Nest) * (size_t)depth);
	for (k = 0; k < depth; k++) {
		ref__nest__init(&nest_nodes[k]);
		/* Values run from `depth` at the top down to 1 at the bottom. */
		nest_nodes[k].v = (int32_t)(depth - k);
		/* The last node's NULL `next` ends the chain. */
		nest_nodes[k].next = k + 1 < depth ? &nest_nodes[k + 1] : NULL;
	}
}

static void gen_nest_encode(void *arg)
{
	unsigned int len;
	(void)arg;
	sink = (uintptr_t)Nest_tlvencode(cx, nest_root, &len);
}

static void ref_nest_encode(void *arg)
{
	/* Sizing and packing the first node walks the whole chain. */
	size_t size = ref__nest__get_packed_size(&nest_nodes[0]);
	uint8_t *buf = malloc(size);
	(void)arg;
	sink = ref__nest__pack(&nest_nodes[0], buf);
	free(buf);
}

/* ---- the tables ---------------------------------------------------------- */

static void *body(void *unused)
{
	static const long list_sizes[] = {20, 2000, 10000, 100000};
	static const long depths[] = {10, 100, 1000, 10000, 100000};
	(void)unused;
	/* Created here, not in `main`, so the context and all the recursion run on the large-stack
	   thread. */
	cx = GC_CONTEXT_NEW();
	ints_root = Ints_getroot(cx);

	printf("TLV codec: generated against protobuf-c, medians of %d interleaved rounds\n",
	       (int)bench_env("BENCH_ROUNDS", 7));
	bench_header("ns/element");
	/* The 4 and 5 are the element counts of `list_sizes` and `depths`. The reference sides need no
	   cleanup because they free their own buffers. */
	bench_per_element("list encode", list_sizes, 4, ints_fill, (struct bench_side){gen_ints_encode, NULL, collect},
	                  (struct bench_side){ref_ints_encode, NULL, NULL});
	bench_per_element("nesting encode", depths, 5, nest_fill, (struct bench_side){gen_nest_encode, NULL, collect},
	                  (struct bench_side){ref_nest_encode, NULL, NULL});

	{
		static const long counts[] = {1000, 10000};
		struct {
			const char *what;
			void (*gen)(void *), (*ref)(void *);
		} cases[] = {{"records encode", gen_recs_encode, ref_recs_encode},
		             {"records decode", gen_recs_decode, ref_recs_decode},
		             {"records encode+decode", gen_recs_roundtrip, ref_recs_roundtrip}};
		size_t c, k;
		for (c = 0; c < sizeof counts / sizeof counts[0]; c++) {
			/* Rebuilds both sides for this count before all three cases are timed on it. */
			recs_fill(counts[c]);
			for (k = 0; k < sizeof cases / sizeof cases[0]; k++) {
				struct bench_side g = {cases[k].gen, NULL, collect}, r = {cases[k].ref, NULL, NULL};
				double gm, rm;
				int once;
				bench_pair(&g, &r, &gm, &rm, &once);
				/* The unit 1e9 / recs_n turns seconds per operation into ns per record. For
				   example, 2 ms for 1,000 records prints 2000.0. */
				bench_report(cases[k].what, recs_n, gm, rm, 1e9 / (double)recs_n, once);
			}
			/* The sizes are those recorded by `recs_fill`. */
			printf("record bytes of %ld records: generated %u, reference %zu\n", recs_n, gen_len, ref_len);
		}
	}
	printf("(ns/element: per list element, nesting level or record; * one run only)\n");
	return NULL;
}

int main(void)
{
	/* The 1024 MiB stack lets the per-level recursion of 100,000-deep nesting run. `body` returns
	   NULL, so this returns 0 once the thread starts and joins. */
	return bench_on_big_stack(body, 1024);
}
