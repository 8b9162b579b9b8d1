/* The generated printers and readers (bench.kv) against a plain printer
 * written with snprintf and a plain reader written with strtoll, producing
 * and reading the same text: a list of n integers (show and read, ns per
 * element) and 10,000 records of five integers, a 24-byte string and 20
 * sub-records (show and read, MB/s of text); and the show of records
 * nested 10 to 100,000 deep (ns per level).
 *
 * The plain printer writes into one reused buffer and the plain reader
 * allocates from an arena that each run starts afresh; the generated side's
 * garbage is collected between measurements, outside the timing. */
#include <errno.h>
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

#include "measure.h"

/* The one collector context, made in body; every generated call in this file goes through it. */
static struct GC_context *cx;
/* Volatile, so each timed run stores its result and the work producing it cannot be dropped as
   unused. */
static volatile uintptr_t sink;

/* The generated sides' cleanup between measurements: only a minor collection, so the long-lived
   lists under the roots stay put. */
static void collect(void *arg)
{
	(void)arg;
	GC_do_minor(cx);
}

/* ---- the plain side ------------------------------------------------------ */

struct text {
	/* p stays NUL-terminated after each put; len counts the bytes without the NUL, cap the whole
	   allocation. */
	char *p;
	size_t len, cap;
};

/* Grows to twice what is needed, so repeated appends reallocate rarely: len 10, cap 50, n 64 needs
   75 bytes and gets cap 150. */
static void text_room(struct text *t, size_t n)
{
	if (t->len + n + 1 > t->cap) {
		t->cap = (t->len + n + 1) * 2;
		t->p = realloc(t->p, t->cap);
	}
}

/* Reserves 64 bytes, then formats in place at the end of the text and advances len by the length
   snprintf reports. */
#define TEXT_PRINTF(t, ...)                                                    \
	do {                                                                       \
		text_room((t), 64);                                                    \
		(t)->len += (size_t)snprintf((t)->p + (t)->len, (t)->cap - (t)->len, __VA_ARGS__); \
	} while (0)

/* Copies n bytes, not up to a NUL, and re-terminates so the readers can take p as a C string. */
static void text_put(struct text *t, const char *s, size_t n)
{
	text_room(t, n);
	memcpy(t->p + t->len, s, n);
	t->len += n;
	t->p[t->len] = '\0';
}

/* A bump allocator for the plain record reader; its memory comes once from recs_fill and is never
   grown. */
static char *arena;
static size_t arena_used, arena_cap;

static void *arena_alloc(size_t n)
{
	void *p;
	/* Rounds each request up to a multiple of 16: a request of 25 takes 32. */
	n = (n + 15) & ~(size_t)15;
	/* Running out ends the program rather than moving the arena, so pointers already handed out
	   stay valid. */
	if (arena_used + n > arena_cap) {
		fprintf(stderr, "arena exhausted\n");
		exit(1);
	}
	p = arena + arena_used;
	arena_used += n;
	return p;
}

/* Frees every arena allocation at once by rewinding the offset. */
static void arena_reset(void *arg)
{
	(void)arg;
	arena_used = 0;
}

/* Only blank, tab and newline count as spacing here. */
static const char *skip(const char *p)
{
	while (*p == ' ' || *p == '\t' || *p == '\n')
		p++;
	return p;
}

static void fail(const char *what)
{
	fprintf(stderr, "plain reader: %s\n", what);
	exit(1);
}

/* ---- a list of n integers ------------------------------------------------ */

static struct Ints *ints_root;
static long *ints_values;
static long ints_n;
/* Set once in body by probing the generated printer on a two-element list. */
static const char *ints_sep; /* what the generated printer puts between integers */
static struct text ints_text;    /* the plain printer's output */
static struct text ints_input;   /* the text both readers read: blanks between */

/* Rewinds len first so the same buffer is reused on every run; sep goes between elements only, so
   three values with a blank print as "[a b c]". */
static void ints_print(struct text *t, const char *sep)
{
	long i;
	t->len = 0;
	text_put(t, "[", 1);
	for (i = 0; i < ints_n; i++) {
		if (i > 0)
			text_put(t, sep, strlen(sep));
		TEXT_PRINTF(t, "%ld", ints_values[i]);
	}
	text_put(t, "]", 1);
}

/* Returns true only when the generated string has exactly the plain text's length and bytes; on a
   difference it prints at most 200 bytes of each. */
static int same_text(struct QLstring *s, const struct text *t)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *buf = malloc((size_t)n + 1);
	int same = QLstring_to_chararray(cx, s, buf, n) == n && (size_t)n == t->len && memcmp(buf, t->p, t->len) == 0;
	if (!same)
		fprintf(stderr, "texts differ:\n generated %.*s\n plain     %.*s\n", (int)(n > 200 ? 200 : n), buf,
		        (int)(t->len > 200 ? 200 : t->len), t->p);
	free(buf);
	return same;
}

/* Called for each list size; empties the rooted list, refills it with the same values on both
   sides, and stops the program unless the generated show matches the plain one and the generated
   read gives back an equal list. */
static void ints_fill(long n)
{
	long i;
	struct Ints *back = NULL;
	Ints_removeall(cx, ints_root);
	free(ints_values);
	ints_values = malloc(sizeof(long) * (size_t)n);
	ints_n = n;
	for (i = 0; i < n; i++) {
		/* Spreads values over negative and positive numbers of varied widths: i = 1 gives 7919 −
		   1000000 = −992081. */
		ints_values[i] = (i * 7919) % 2000003 - 1000000;
		Ints_add(cx, ints_root, ints_values[i]);
	}
	GC_do_minor(cx);
	ints_print(&ints_text, ints_sep);
	/* The text both readers read always has blanks between integers, whatever ints_sep the
	   generated printer uses. */
	ints_print(&ints_input, " ");
	if (!same_text(Ints_show(cx, ints_root), &ints_text))
		exit(1);
	if (Ints_read(cx, ints_input.p, &back, NULL) != NULL || !Ints_isequal(cx, back, ints_root)) {
		fprintf(stderr, "the generated reader does not read the list back\n");
		exit(1);
	}
	GC_do_minor(cx);
}

static void gen_ints_show(void *arg)
{
	(void)arg;
	sink = (uintptr_t)Ints_show(cx, ints_root);
}

static void ref_ints_show(void *arg)
{
	(void)arg;
	ints_print(&ints_text, ints_sep);
	sink = ints_text.len;
}

static void gen_ints_read(void *arg)
{
	struct Ints *back;
	(void)arg;
	sink = (uintptr_t)Ints_read(cx, ints_input.p, &back, NULL);
}

/* Reads into a malloc'd array that doubles from 16 entries (16, 32, 64, ...) and is freed at the
   end of each run. */
static void ref_ints_read(void *arg)
{
	const char *p = skip(ints_input.p);
	size_t n = 0, cap = 16;
	long *v = malloc(cap * sizeof *v);
	(void)arg;
	if (*p++ != '[')
		fail("no [");
	for (;;) {
		char *end;
		p = skip(p);
		if (*p == ']')
			break;
		if (n == cap)
			v = realloc(v, (cap *= 2) * sizeof *v);
		/* Cleared first so a value out of range (ERANGE from strtol) is caught rather than an
		   earlier errno. */
		errno = 0;
		v[n++] = strtol(p, &end, 10);
		if (end == p || errno != 0)
			fail("no integer");
		p = end;
	}
	sink = n;
	free(v);
}

/* ---- records ----------------------------------------------------------- */

#define RECORDS 10000
#define SUBS 20

struct rsub {
	long a, b;
};
/* The plain side's record, field for field the values given to Rec_newset_rec in recs_fill. */
struct rrec {
	long a, b, c;
	long long d;
	unsigned long e;
	char *s;
	size_t nsubs;
	struct rsub *subs;
};

static struct Recs *recs_root;
static struct rrec recs[RECORDS];
static struct text recs_text;

/* Each record prints two blanks before its quoted string and ends with "] "; recs_fill checks this
   text against Recs_show byte for byte. */
static void recs_print(struct text *t)
{
	size_t i, j;
	t->len = 0;
	text_put(t, "[", 1);
	for (i = 0; i < RECORDS; i++) {
		const struct rrec *r = &recs[i];
		TEXT_PRINTF(t, "rec %ld %ld %ld %lld %lu  \"%s\" [", r->a, r->b, r->c, r->d, r->e, r->s);
		for (j = 0; j < r->nsubs; j++)
			TEXT_PRINTF(t, "sub %ld %ld ", r->subs[j].a, r->subs[j].b);
		text_put(t, "] ", 2);
	}
	text_put(t, "]", 1);
}

/* strtoll skips leading spacing itself, so the fields need no skip between them. */
static const char *read_long(const char *p, long long *v)
{
	char *end;
	errno = 0;
	*v = strtoll(p, &end, 10);
	if (end == p || errno != 0)
		fail("no integer");
	return end;
}

/* Reads the text of the record list into arena records. */
static size_t recs_read(const char *p, struct rrec *out)
{
	size_t n = 0;
	p = skip(p);
	if (*p++ != '[')
		fail("no [");
	for (;;) {
		struct rrec *r;
		long long v;
		size_t cap = 4;
		char *s;
		p = skip(p);
		if (*p == ']')
			break;
		if (strncmp(p, "rec", 3) != 0)
			fail("no rec");
		r = &out[n++];
		p = read_long(p + 3, &v), r->a = (long)v;
		p = read_long(p, &v), r->b = (long)v;
		p = read_long(p, &v), r->c = (long)v;
		p = read_long(p, &v), r->d = v;
		p = read_long(p, &v), r->e = (unsigned long)v;
		p = skip(p);
		if (*p++ != '"')
			fail("no string");
		/* Sized by the bytes up to the next quote plus one for the NUL. */
		r->s = s = arena_alloc(strcspn(p, "\"") + 1);
		while (*p != '"') {
			/* A backslash is dropped and the byte after it copied as it is. */
			if (*p == '\\')
				p++;
			*s++ = *p++;
		}
		*s = '\0';
		p = skip(p + 1);
		if (*p++ != '[')
			fail("no [ of the sub-records");
		r->nsubs = 0;
		/* Starts at 4 sub-records and doubles by copying into a fresh arena block, leaving the old
		   one unused until the arena is reset: 20 subs go 4, 8, 16, 32. */
		r->subs = arena_alloc(cap * sizeof *r->subs);
		for (;;) {
			p = skip(p);
			if (*p == ']')
				break;
			if (strncmp(p, "sub", 3) != 0)
				fail("no sub");
			if (r->nsubs == cap) {
				struct rsub *more = arena_alloc(2 * cap * sizeof *more);
				memcpy(more, r->subs, cap * sizeof *more);
				r->subs = more;
				cap *= 2;
			}
			p = read_long(p + 3, &v), r->subs[r->nsubs].a = (long)v;
			p = read_long(p, &v), r->subs[r->nsubs].b = (long)v;
			r->nsubs++;
		}
		/* Steps over the "]" that closes the sub-records. */
		p++;
	}
	return n;
}

static void recs_fill(void)
{
	/* Static, so the 10,000 records are not placed on the stack. */
	static struct rrec back[RECORDS];
	struct Recs *gen_back = NULL;
	long i, j;
	recs_root = Recs_getroot(cx);
	for (i = 0; i < RECORDS; i++) {
		char s[32];
		struct rrec *r = &recs[i];
		struct Subs *subs = Subs_new(cx);
		/* "rec:" and the index zero-padded to 20 digits, always 24 bytes: i = 7 gives
		   "rec:00000000000000000007". */
		snprintf(s, sizeof s, "rec:%020ld", i);
		r->a = i, r->b = i * 7, r->c = (i * 13) % 100000 - 50000;
		r->d = (long long)i * 1000003LL, r->e = (unsigned long)i * 17UL;
		r->s = strdup(s);
		r->nsubs = SUBS;
		r->subs = malloc(sizeof(struct rsub) * SUBS);
		for (j = 0; j < SUBS; j++) {
			r->subs[j].a = i * SUBS + j, r->subs[j].b = j;
			Subs_add(cx, subs, Sub_newset_sub(cx, r->subs[j].a, r->subs[j].b));
		}
		Recs_add(cx, recs_root, Rec_newset_rec(cx, r->a, r->b, r->c, r->d, r->e, QLstring_new_from_cstring(cx, s), subs));
	}
	GC_do_minor(cx);
	recs_print(&recs_text);
	if (!same_text(Recs_show(cx, recs_root), &recs_text))
		exit(1);
	if (Recs_read(cx, recs_text.p, &gen_back, NULL) != NULL || !Recs_isequal(cx, gen_back, recs_root)) {
		fprintf(stderr, "the generated reader does not read the records back\n");
		exit(1);
	}
	/* Room for eight times the text plus 64 MiB. */
	arena_cap = recs_text.len * 8 + (64 << 20);
	arena = malloc(arena_cap);
	/* Checks the count and the last record's sub-record count and string. */
	if (recs_read(recs_text.p, back) != RECORDS || back[RECORDS - 1].nsubs != SUBS ||
	    strcmp(back[RECORDS - 1].s, recs[RECORDS - 1].s) != 0)
		fail("the records do not read back");
	arena_reset(NULL);
	GC_do_minor(cx);
}

static void gen_recs_show(void *arg)
{
	(void)arg;
	sink = (uintptr_t)Recs_show(cx, recs_root);
}

static void ref_recs_show(void *arg)
{
	(void)arg;
	recs_print(&recs_text);
	sink = recs_text.len;
}

static void gen_recs_read(void *arg)
{
	struct Recs *back;
	(void)arg;
	sink = (uintptr_t)Recs_read(cx, recs_text.p, &back, NULL);
}

static void ref_recs_read(void *arg)
{
	static struct rrec back[RECORDS];
	(void)arg;
	/* Each run starts the arena afresh, so repeated reads never exhaust it. */
	arena_used = 0;
	sink = recs_read(recs_text.p, back);
}

/* ---- the tables ---------------------------------------------------------- */

/* ---- nesting ------------------------------------------------------------- */

/* node depth (node depth-1 ... (leaf 0) ...): "node <k> " for every level,
 * "leaf 0 ", then the closing blank of every level. */
static union Nest *nest_root;
static long nest_depth;
static struct text nest_text;

/* depth 2 prints "node 2 node 1 leaf 0 " followed by two blanks, one closing each node level. */
static void nest_print(struct text *t)
{
	long k;
	t->len = 0;
	for (k = nest_depth; k >= 1; k--)
		TEXT_PRINTF(t, "node %ld ", k);
	text_put(t, "leaf 0 ", 7);
	for (k = 0; k < nest_depth; k++)
		text_put(t, " ", 1);
}

/* Builds from the leaf outward, nodes 1 to depth−1, then sets the root node's number to depth and
   its child to that chain, so the root ends up depth node levels deep. */
static void nest_fill(long depth)
{
	union Nest *below = Nest_newset_leaf(cx, 0);
	long k;
	for (k = 1; k < depth; k++)
		below = Nest_newset_node(cx, k, below);
	nest_root = Nest_getroot_node(cx);
	Nest_set_node_m1(cx, nest_root, depth);
	Nest_set_node_m2(cx, nest_root, below);
	nest_depth = depth;
	GC_do_minor(cx);
	nest_print(&nest_text);
	if (!same_text(Nest_show(cx, nest_root), &nest_text))
		exit(1);
	GC_do_minor(cx);
}

static void gen_nest_show(void *arg)
{
	(void)arg;
	sink = (uintptr_t)Nest_show(cx, nest_root);
}

static void ref_nest_show(void *arg)
{
	(void)arg;
	nest_print(&nest_text);
	sink = nest_text.len;
}

static void *body(void *unused)
{
	static const long list_sizes[] = {20, 2000, 10000, 100000};
	static const long depths[] = {10, 1000, 10000, 100000};
	(void)unused;
	cx = GC_CONTEXT_NEW();
	ints_root = Ints_getroot(cx);
	{
		struct QLstring *two;
		char buf[8] = {0};
		Ints_add(cx, ints_root, 1);
		Ints_add(cx, ints_root, 2);
		two = Ints_show(cx, ints_root);
		QLstring_to_chararray(cx, two, buf, sizeof buf - 1);
		ints_sep = strcmp(buf, "[12]") == 0 ? "" : " ";
	}

	printf("Text: generated printer and reader against plain snprintf/strtoll ones, medians of %d rounds\n",
	       (int)bench_env("BENCH_ROUNDS", 7));
	bench_header("ns/element");
	/* 4 is the number of entries in list_sizes and depths. */
	bench_per_element("list show", list_sizes, 4, ints_fill, (struct bench_side){gen_ints_show, NULL, collect},
	                  (struct bench_side){ref_ints_show, NULL, NULL});
	bench_per_element("list read", list_sizes, 4, ints_fill, (struct bench_side){gen_ints_read, NULL, collect},
	                  (struct bench_side){ref_ints_read, NULL, NULL});
	bench_per_element("nesting show", depths, 4, nest_fill, (struct bench_side){gen_nest_show, NULL, collect},
	                  (struct bench_side){ref_nest_show, NULL, NULL});

	recs_fill();
	printf("%-24s %9s %13s %13s %9s\n", "", "", "MB/s", "MB/s", "time ratio");
	{
		struct {
			const char *what;
			void (*gen)(void *), (*ref)(void *), (*ref_cleanup)(void *);
		} cases[] = {{"records show", gen_recs_show, ref_recs_show, NULL},
		             {"records read", gen_recs_read, ref_recs_read, NULL}};
		size_t k;
		for (k = 0; k < sizeof cases / sizeof cases[0]; k++) {
			/* Both plain sides run without cleanup; ref_recs_read rewinds the arena at its own
			   start. */
			struct bench_side g = {cases[k].gen, NULL, collect}, r = {cases[k].ref, NULL, cases[k].ref_cleanup};
			double gm, rm;
			int once;
			bench_pair(&g, &r, &gm, &rm, &once);
			/* Text bytes over seconds per run gives MB/s; bit 1 of once marks the generated time
			   and bit 2 the plain time with "*", and the last column is generated time over plain
			   time. */
			printf("%-24s %9d %12.1f%s %12.1f%s %8.2fx\n", cases[k].what, RECORDS, (double)recs_text.len / gm / 1e6,
			       once & 1 ? "*" : " ", (double)recs_text.len / rm / 1e6, once & 2 ? "*" : " ", gm / rm);
		}
	}
	printf("(text of the records: %zu bytes; * one run only)\n", recs_text.len);
	return NULL;
}

int main(void)
{
	/* The whole run takes place on the larger stack that bench_on_big_stack provides. */
	return bench_on_big_stack(body, 1024);
}
