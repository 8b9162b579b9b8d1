/*
 * The reader of definitions past the automaton's budget (the test writes
 * them: a long chain of types that begin with one another, beside W and S),
 * which tries one way after another and goes back:
 *
 *   W ::= [TagNaming = w1] "<" string W ">" | [TagNaming = w2] "<" string W "]" | [TagNaming = wq] "q" ;
 *   S ::= [TagNaming = si] "if" S | [TagNaming = sie] "if" S "else" S | [TagNaming = sx] "x" ;
 *
 * - printed texts read back: W nested 2,000 deep, and an else-if chain
 *   `if x else if x ... else x` that each level reads again from the end;
 * - a W text whose last closer is neither fails cleanly (NULL in the
 *   target, a place inside the text), each way reading the strings again:
 *   the strings that abandoned ways read count as work, and the process
 *   grows by at most MEMORY_PER_BYTE bytes per byte of the text (not
 *   checked under the address sanitizer, whose memory is its own);
 * - every read's work (textread_work) stays within the reader's bound.
 *
 * Prints "past budget user: all checks passed" and returns 0 when every
 * check holds; otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "00Library.h"
#include "S.h"
#include "W.h"
#include "check.h"
#include "text_buffer.h"

/* The bound of the backtracking reader's work: TEXTREAD_WORK_PER_BYTE per
 * byte and per byte of its allowance, and the step that passes it, which
 * may have read a string of the longest width below. */
#define WORK_BOUND(length) (256 * ((unsigned long long)(length) + 64) + 8 + 256)
#define MEMORY_PER_BYTE 2048

static struct GC_context *cx;

static long peak_kb(void)
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	return u.ru_maxrss;
}

static void check_work(const char *what, size_t length)
{
	unsigned long long work = textread_work(cx);
	if (work > WORK_BOUND(length)) {
		fprintf(stderr, "%s: work %llu for %lu bytes\n", what, work, (unsigned long)length);
		failures++;
	}
}

/* W nested `k` deep, each level with a string of `width` letters, the
 * last closer `last`. */
static void nested_w(struct text *t, size_t k, size_t width, const char *last)
{
	char *s = malloc(width + 5);
	size_t i;
	if (s == NULL)
		abort();
	s[0] = '"';
	memset(s + 1, 'a', width);
	strcpy(s + 1 + width, "\" ");
	t->n = 0;
	put(t, "");
	for (i = 0; i < k; i++) {
		put(t, "< ");
		put(t, s);
	}
	put(t, "q");
	for (i = 0; i + 1 < k; i++)
		put(t, " >");
	put(t, last);
	free(s);
}

int main(void)
{
	struct text t = {NULL, 0, 0};
	union W *w = NULL;
	union S *s = NULL;
	const char *failed;
	size_t i;

	cx = GC_CONTEXT_NEW();

	nested_w(&t, 2000, 8, " >");
	failed = W_read(cx, t.s, &w, NULL);
	CHECK(failed == NULL && w != NULL);
	check_work("W nested 2,000 deep", t.n);

	t.n = 0;
	put(&t, "");
	for (i = 0; i < 1000; i++)
		put(&t, "if x else ");
	put(&t, "x");
	failed = S_read(cx, t.s, &s, NULL);
	CHECK(failed == NULL && s != NULL);
	check_work("an else-if chain", t.n);

	/* About 100 KB whose last closer is neither: every level is read both
	 * ways, each reading its string again. */
	nested_w(&t, 400, 240, " )");
#if !defined(__SANITIZE_ADDRESS__)
	long before = peak_kb();
#endif
	w = (union W *)&t;
	failed = W_read(cx, t.s, &w, NULL);
	CHECK(failed != NULL && failed >= t.s && failed <= t.s + t.n);
	CHECK(w == NULL);
	check_work("W whose last closer is neither", t.n);
#if !defined(__SANITIZE_ADDRESS__)
	if ((unsigned long long)(peak_kb() - before) * 1024 > (unsigned long long)MEMORY_PER_BYTE * t.n) {
		fprintf(stderr, "W whose last closer is neither: %ld KB more for %lu bytes\n", peak_kb() - before,
			(unsigned long)t.n);
		failures++;
	}
#endif
	free(t.s);
	return check_finish("past budget user");
}
