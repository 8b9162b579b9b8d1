/*
 * The reader's work on texts made to make a reader that goes back into
 * what it read take time exponential in their length (adversarial.kv): the
 * tokens and reductions of every read (textread_work) stay within a fixed
 * multiple of the text's length.
 *
 * - "work": the families at growing nesting read whole, and a seeded
 *   generator of values of every type of adversarial.kv, printed and then
 *   mutated or not, reads each text (or fails) within the same multiple;
 * - "alloc" (the library compiled with TEXTREAD_TEST_ALLOCATION): ambiguous
 *   texts read, each in a new context, with each of the reader's
 *   allocations failing in turn either fail cleanly or give the value they
 *   give without failures;
 * - "deep" (the library compiled with a nesting limit above 1,000,000): a
 *   tree nested 1,000,000 deep reads on the default stack and on a thread
 *   with a stack of 256 KiB.
 *
 * Prints "adversarial user: all checks passed" and returns 0 when every
 * check holds; otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "00Library.h" /* the reader's machine, which the read checks drive */
#include "Kv.h"
#include "Ex.h"
#include "Ey.h"
#include "Lt.h"
#include "Pa.h"
#include "Pq.h"
#include "QLstring.h"
#include "Sm.h"
#include "Tr.h"
#include "check.h"
#include "text_buffer.h"

static struct GC_context *cx;

/* The tokens and reductions that no read may pass per byte of its text
 * (and of a fixed allowance of 16 bytes). */
#define WORK_PER_BYTE 24

/* The allocations of the reader's machine; the one numbered fail_at fails. */
static long allocations, fail_at = -1;

static int allocation_fails(void)
{
	return ++allocations == fail_at;
}
void *textread_test_malloc(size_t size);
void *textread_test_realloc(void *p, size_t size);
void *textread_test_calloc(size_t n, size_t size);
void *textread_test_malloc(size_t size)
{
	return allocation_fails() ? NULL : malloc(size);
}
void *textread_test_realloc(void *p, size_t size)
{
	return allocation_fails() ? NULL : realloc(p, size);
}
void *textread_test_calloc(size_t n, size_t size)
{
	return allocation_fails() ? NULL : calloc(n, size);
}

/* The result of a read that must fail inside the text. */
static int fails_inside(const char *r, const char *text)
{
	return r != NULL && r >= text && r <= text + strlen(text);
}

static void put_n(struct text *t, const char *s, size_t n)
{
	while (n-- > 0)
		put(t, s);
}

static unsigned long long seed = 0x9E3779B97F4A7C15ull;
static unsigned rnd(unsigned n)
{
	seed ^= seed << 13;
	seed ^= seed >> 7;
	seed ^= seed << 17;
	return (unsigned)(seed % n);
}

/* A random value of each type, as text, `d` levels deep at most. */
enum family { PQ, LT, EX, EY, KV, SM, PA, TR, FAMILIES };
static const char *const family_names[] = {"Pq", "Lt", "Ex", "Ey", "Kv", "Sm", "Pa", "Tr"};

static void gen(struct text *t, enum family f, unsigned d)
{
	unsigned leaf = d == 0 || rnd(3) == 0;
	/* parentheses around the value, where no literal begins with "(": a
	 * "(" where a literal may stand is that literal */
	if (rnd(6) == 0 && d > 0 && f != PQ && f != EX && f != SM && f != PA) {
		put(t, "(");
		gen(t, f, d - 1);
		put(t, ")");
		return;
	}
	switch (f) {
	case PQ:
		if (leaf) {
			put(t, "q");
		} else {
			put(t, "(");
			gen(t, PQ, d - 1);
			put(t, ",");
			gen(t, PQ, d - 1);
			put(t, ")");
		}
		break;
	case LT:
		if (leaf) {
			put(t, "q");
		} else {
			put(t, "<");
			gen(t, LT, d - 1);
			if (rnd(2)) {
				put(t, ",");
				gen(t, LT, d - 1);
			}
			put(t, ">");
		}
		break;
	case EX:
	case EY:
		if (leaf) {
			put(t, rnd(2) ? "n 1" : "n -27");
		} else {
			put(t, f == EX ? "(" : "<");
			gen(t, f, d - 1);
			put(t, rnd(2) ? " + " : " * ");
			gen(t, f, d - 1);
			put(t, f == EX ? ")" : ">");
		}
		break;
	case KV:
		switch (leaf ? 2 + rnd(3) : rnd(2)) {
		case 0:
			put(t, "a ");
			gen(t, KV, d - 1);
			break;
		case 1:
			put(t, "ab ");
			gen(t, KV, d - 1);
			put(t, " ");
			gen(t, KV, d - 1);
			break;
		case 2: put(t, "b"); break;
		case 3: put(t, "NULL"); break;
		default: gen(t, LT, d); break;
		}
		break;
	case SM:
		if (leaf) {
			put(t, "n 3");
		} else {
			gen(t, SM, d - 1);
			put(t, " + ");
			gen(t, SM, d - 1);
		}
		break;
	case PA:
		if (!leaf && rnd(2)) {
			put(t, "(");
			gen(t, PA, d - 1);
			put(t, ")");
		} else {
			unsigned n = rnd(6);
			put(t, "d");
			while (n-- > 0)
				put(t, rnd(2) ? " a 1" : " a 1 2");
		}
		break;
	default:
		if (leaf) {
			put(t, "leaf 1");
		} else {
			put(t, "bin ");
			gen(t, TR, d - 1);
			put(t, " ");
			gen(t, TR, d - 1);
		}
		break;
	}
}

/* Changes the text at a random place: a byte goes, one is put in or a
 * piece is repeated. */
static void mutate(struct text *t)
{
	static const char bytes[] = "(),<>+*abq 1";
	size_t at = rnd((unsigned)t->n + 1);
	switch (rnd(3)) {
	case 0:
		if (at < t->n)
			memmove(t->s + at, t->s + at + 1, t->n - at);
		t->n -= at < t->n;
		break;
	case 1: {
		char c[2] = {bytes[rnd(sizeof bytes - 1)], 0};
		struct text rest = {NULL, 0, 0};
		put(&rest, t->s + at);
		t->n = at;
		put(t, c);
		put(t, rest.s);
		free(rest.s);
		break;
	}
	default: {
		size_t l = rnd(8);
		struct text piece = {NULL, 0, 0}, rest = {NULL, 0, 0};
		if (at + l > t->n)
			l = t->n - at;
		put(&rest, t->s + at);
		put(&piece, rest.s);
		piece.s[l] = '\0';
		t->n = at;
		put(t, piece.s);
		put(t, rest.s);
		free(piece.s);
		free(rest.s);
		break;
	}
	}
}

/* Reads `text` with the public reader of family `f`: NULL, or where it failed. */
static const char *read_as(enum family f, const char *text, void **value)
{
	const char *failed;

#define READ_AS(T)                                                         \
	{                                                                  \
		union T *x = (union T *)1;                                     \
		failed = T##_read(cx, text, &x, NULL);                          \
		*value = x;                                                    \
		break;                                                         \
	}
	switch (f) {
	case PQ: READ_AS(Pq)
	case LT: READ_AS(Lt)
	case EX: READ_AS(Ex)
	case EY: READ_AS(Ey)
	case KV: READ_AS(Kv)
	case SM: READ_AS(Sm)
	case PA: READ_AS(Pa)
	default: READ_AS(Tr)
	}
#undef READ_AS
	return failed;
}

/* Reads `text` as family `f`, checks that the read stays within the bound
 * of work, and gives the work per byte. */
static double read_within(enum family f, const char *text, int must_read)
{
	size_t length = strlen(text);
	void *value;
	const char *failed = read_as(f, text, &value);
	unsigned long long work = textread_work(cx);
	/* adversarial.kv has absent values that one token does not tell apart
	 * (Kv): its library reads with the backtracking reader, whose work
	 * stops at that reader's bound (families.kv holds the automaton's) */
	unsigned long long bound = f == SM || f == EX ? 256 * (unsigned long long)(length + 64) + 8
						     : WORK_PER_BYTE * (unsigned long long)(length + 16);
	int within = work <= bound;

	if (!within || (must_read && failed != NULL) || (failed != NULL && !fails_inside(failed, text))) {
		fprintf(stderr, "%s: work %llu for %lu bytes, %s: %.200s\n", family_names[f], work,
			(unsigned long)length, failed == NULL ? "read" : "failed", text);
		failures++;
	}
	return (double)work / (double)(length + 1);
}

/* The families nested `k` deep. */
static void nested(struct text *t, enum family f, size_t k)
{
	size_t i;
	t->n = 0;
	put(t, "");
	switch (f) {
	case PQ: put_n(t, "(", k); put(t, "q"); put_n(t, ",q)", k); break;
	case LT: put_n(t, "<", k); put(t, "q"); put_n(t, ">", k); break;
	case KV: put_n(t, "a ", k); put(t, "b"); break;
	case SM:
		put(t, "n 1");
		put_n(t, " + n 2", k);
		break;
	case PA:
		put_n(t, "(", k);
		put(t, "d");
		for (i = 0; i < k; i++)
			put(t, " a 1");
		put_n(t, ")", k);
		break;
	case TR: put_n(t, "bin ", k); put(t, "leaf 1"); put_n(t, " leaf 1", k); break;
	default: break;
	}
}

/* A balanced expression of 2^d leaves, with "(" or "<" around each node. */
static void balanced(struct text *t, enum family f, unsigned d)
{
	if (d == 0) {
		put(t, "n 7");
		return;
	}
	put(t, f == EX ? "(" : "<");
	balanced(t, f, d - 1);
	put(t, " + ");
	balanced(t, f, d - 1);
	put(t, f == EX ? ")" : ">");
}

static void check_work(void)
{
	static const enum family families[] = {PQ, LT, KV, SM, PA, TR};
	static const size_t depths[] = {10, 100, 1000};
	struct text t = {NULL, 0, 0};
	size_t i, j;
	unsigned d, n;

	for (i = 0; i < sizeof families / sizeof families[0]; i++)
		for (j = 0; j < sizeof depths / sizeof depths[0]; j++) {
			nested(&t, families[i], depths[j]);
			read_within(families[i], t.s, 1);
		}
	for (d = 1; d <= 12; d += 11) {
		t.n = 0;
		put(&t, "");
		balanced(&t, EX, d);
		read_within(EX, t.s, 1);
		t.n = 0;
		balanced(&t, EY, d);
		read_within(EY, t.s, 1);
	}
	for (n = 0; n < 4000; n++) {
		enum family f = (enum family)rnd(FAMILIES);
		t.n = 0;
		put(&t, "");
		gen(&t, f, 1 + rnd(10));
		if (n % 2 == 1) {
			unsigned m = 1 + rnd(3);
			while (m-- > 0)
				mutate(&t);
		}
		read_within(f, t.s, n % 2 == 0);
	}
	free(t.s);
}

/* Reads `text` with the public reader of `f` and prints the value. */
static const char *read_show(enum family f, const char *text, char *shown, size_t size)
{
	struct QLstring *s = NULL;
	void *v = NULL;
	const char *failed = read_as(f, text, &v);

	if (failed == NULL) {
		switch (f) {
		case PQ: s = Pq_show(cx, v); break;
		case LT: s = Lt_show(cx, v); break;
		case EX: s = Ex_show(cx, v); break;
		case KV: s = Kv_show(cx, v); break;
		case PA: s = Pa_show(cx, v); break;
		default: s = Sm_show(cx, v); break;
		}
	}
	shown[0] = '\0';
	if (failed == NULL)
		QLstring_to_cstring(cx, s, shown, (SSIZE_T)size);
	else if (v != NULL || !fails_inside(failed, text))
		return "not clean";
	return failed;
}

/* Each of the reader's allocations fails in turn; each read in a new
 * context, whose reader has no stack yet. */
static void check_allocation(void)
{
	static const struct {
		enum family f;
		const char *text;
	} cases[] = {
		/* the choice point of the last element is the ninth: the stack of
		 * them grows; without it, going back to the "(" would read the
		 * value in parentheses */
		{PA, "( d a 1 a 2 a 3 a 4 a 5 a 6 a 7 a 8 9 )"},
		{PA, "( d a 1 a 2 a 3 a 4 a 5 a 6 a 7 a 8 a 9 10 )"},
		{PA, "( d a 1 a 2 a 3 a 4 a 5 a 6 a 7 a 8 a 9 a 10 a 11 a 12 )"},
		{PA, "((((((((((((((((((((d a 1 a 1 2 a 3 a 4 5 a 6 a 7 a 8 9 a 10))))))))))))))))))))"},
		{PQ, "((((((((((((((((((((((((q,q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q),q)"},
		{PQ, "((((q,(q,q)),((q,q),q)),(((q,q),q),q)),((q,q),q))"},
		{LT, "<<<<<<<<<<<<<<<<<<<<<<<<<q>,q>>>>>>>>>>>>>>>>>>>>>>>>"},
		{EX, "(((n 1 + n 2) * (n 3 + n 4)) + ((n 5 * n 6) + ((n 7 + n 8) * n 9)))"},
		{KV, "ab a ab NULL b ab b <<q>,q>"},
		{SM, "n 1 + (n 2 + n 3) + ((n 4)) + n 5 + n 6 + n 7 + n 8 + n 9 + n 10"},
	};
	char expected[4096], got[4096];
	const char *r;
	size_t i;
	long n, total, checked = 0;

	for (i = 0; i < sizeof cases / sizeof cases[0]; i++) {
		fail_at = -1;
		allocations = 0;
		cx = GC_CONTEXT_NEW();
		r = read_show(cases[i].f, cases[i].text, expected, sizeof expected);
		if (r != NULL)
			fprintf(stderr, "%s does not read\n", cases[i].text), failures++;
		total = allocations;
		CHECK(total > 0);
		for (n = 1; n <= total; n++) {
			fail_at = n;
			allocations = 0;
			cx = GC_CONTEXT_NEW();
			r = read_show(cases[i].f, cases[i].text, got, sizeof got);
			if (r != NULL && strcmp(r, "not clean") == 0) {
				fprintf(stderr, "allocation %ld failing: '%s' did not fail cleanly\n", n, cases[i].text);
				failures++;
			} else if (r == NULL && strcmp(got, expected) != 0) {
				fprintf(stderr, "allocation %ld failing: '%s' read as '%s', not '%s'\n", n, cases[i].text, got,
					expected);
				failures++;
			}
			checked++;
		}
	}
	fail_at = -1;
	printf("%ld reads with a failing allocation\n", checked);
}

/* A tree nested 1,000,000 deep. */
static struct text deep_text;
static const char *deep_result;

static void *read_deep(void *arg)
{
	union Tr *v = NULL;
	(void)arg;
	deep_result = Tr_read(cx, deep_text.s, &v, NULL);
	return NULL;
}

static void check_deep(void)
{
	pthread_attr_t attr;
	pthread_t thread;

	nested(&deep_text, TR, 1000000);
	read_deep(NULL);
	CHECK(deep_result == NULL);
	deep_result = "not run";
	CHECK(pthread_attr_init(&attr) == 0);
	CHECK(pthread_attr_setstacksize(&attr, 256 * 1024) == 0);
	CHECK(pthread_create(&thread, &attr, read_deep, NULL) == 0);
	CHECK(pthread_join(thread, NULL) == 0);
	CHECK(deep_result == NULL);
	free(deep_text.s);
}

int main(int argc, char **argv)
{
	cx = GC_CONTEXT_NEW();
	if (argc > 1 && strcmp(argv[1], "alloc") == 0)
		check_allocation();
	else if (argc > 1 && strcmp(argv[1], "deep") == 0)
		check_deep();
	else
		check_work();
	return check_finish("adversarial user");
}
