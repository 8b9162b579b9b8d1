/*
 * Long and deep texts on an 8 MB stack (the test runs this program under
 * `ulimit -s 8192`): each read either reads the whole text or fails
 * cleanly at a position inside it, and never overflows the stack.
 *
 * Lists whose elements read in one way (integers, strings, lists of such)
 * read whole at any length. Deep nesting (parentheses, tagged values,
 * brackets) and long lists of elements that the reader may have to
 * backtrack into run into the reader's stack budget and fail, also where a
 * later alternative would have read the text with less stack. Reading works
 * as before after such a failure. With the argument "timing" the program
 * also checks that reading time grows linearly with the length of a list
 * and of a string.
 *
 * Prints "stress user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "Deep.h"
#include "Deeps.h"
#include "Either.h"
#include "ListI32.h"
#include "Node.h"
#include "Nodes.h"
#include "QLstring.h"
#include "Strs.h"
#include "check.h"

static struct GC_context *cx;

/* `n` copies of `unit`, between `head` and `tail`. */
static char *repeat(const char *head, const char *unit, size_t n, const char *middle, const char *unit2,
		    const char *tail)
{
	size_t lu = strlen(unit), lu2 = strlen(unit2);
	size_t size = strlen(head) + n * (lu + lu2) + strlen(middle) + strlen(tail) + 1;
	char *text = malloc(size), *p = text;
	size_t i;

	p += sprintf(p, "%s", head);
	for (i = 0; i < n; i++) {
		memcpy(p, unit, lu);
		p += lu;
	}
	p += sprintf(p, "%s", middle);
	for (i = 0; i < n; i++) {
		memcpy(p, unit2, lu2);
		p += lu2;
	}
	sprintf(p, "%s", tail);
	return text;
}

/* The result of a read that must fail inside the text. */
static int fails_inside(const char *r, const char *text)
{
	return r != NULL && r >= text && r <= text + strlen(text);
}

static double seconds(void)
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Texts nested `n` deep: `n` times `open`, then `middle`, then `n` times
 * `close`, read as a value of the reader's type. */
enum reader { INT32, NODE, DEEP, DEEPS };
struct nesting {
	enum reader reader;
	const char *open, *middle, *close;
};
static const struct nesting nestings[] = {
	{INT32, "(", "7", ")"},              /* parentheses around an integer */
	{NODE, "(", "leaf", ")"},            /* and around a tagged value */
	{DEEP, "d ", "e", ""},               /* tagged values without postfixes */
	{NODE, "pair ", "leaf", ", leaf)"},  /* and with them */
	{NODE, "nodes [", "", "]"},          /* tagged values in lists */
	{DEEPS, "[", "", "]"},               /* brackets */
};

static const char *read_as(enum reader reader, const char *text)
{
	long n;
	union Node *node;
	union Deep *d;
	struct Deeps *v;

	switch (reader) {
	case INT32: return int32_read(cx, text, &n, NULL);
	case NODE: return Node_read(cx, text, &node, NULL);
	case DEEP: return Deep_read(cx, text, &d, NULL);
	default: return Deeps_read(cx, text, &v, NULL);
	}
}

/* A list of `n` integers 0 .. n-1 in brackets. */
static char *integers(size_t n)
{
	char *text = malloc(n * 12 + 3), *p = text;
	size_t i;

	*p++ = '[';
	for (i = 0; i < n; i++) {
		p += sprintf(p, "%lu ", (unsigned long)i);
	}
	*p++ = ']';
	*p = '\0';
	return text;
}

/* Seconds to read a list of `n` integers. */
static double time_integers(size_t n)
{
	char *text = integers(n);
	struct ListI32 *v = NULL;
	double t0 = seconds();
	const char *r = ListI32_read(cx, text, &v, NULL);
	double t = seconds() - t0;

	CHECK(r == NULL && ListI32_length(cx, v) == (int)n);
	free(text);
	return t;
}

/* Seconds to read a string of `n` characters with an escape every 10. */
static double time_string(size_t n)
{
	char *text = repeat("\"", "abcdefgh\\n", n / 10, "", "", "\"");
	struct QLstring *s = NULL;
	double t0 = seconds();
	const char *r = QLstring_read(cx, text, &s, NULL);
	double t = seconds() - t0;

	CHECK(r == NULL && QLstring_length(cx, s) == (SSIZE_T)(n / 10 * 9));
	free(text);
	return t;
}

int main(int argc, char **argv)
{
	const size_t million = 1000000, deep = 100000;
	char *text;
	const char *r;

	cx = GC_CONTEXT_NEW();

	/* a million integers, in brackets and without */
	{
		struct ListI32 *v = NULL;
		text = integers(million);
		r = ListI32_read(cx, text, &v, NULL);
		CHECK(r == NULL);
		CHECK(r == NULL && ListI32_length(cx, v) == (int)million);
		CHECK(r == NULL && ListI32_get(cx, v, 0) == 0 && ListI32_get(cx, v, 999999) == 999999);
		text[strlen(text) - 1] = ' ';
		r = ListI32_read(cx, text + 1, &v, NULL);
		CHECK(r == NULL && ListI32_length(cx, v) == (int)million);
		free(text);
	}
	/* a million strings */
	{
		struct Strs *v = NULL;
		text = repeat("[", "\"a\" ", million, "", "", "]");
		r = Strs_read(cx, text, &v, NULL);
		CHECK(r == NULL && Strs_length(cx, v) == (int)million);
		free(text);
	}
	/* a million tagged values that the reader may backtrack into: read
	 * whole or fail inside the text */
	{
		struct Nodes *v = NULL;
		text = repeat("[", "leaf ", million, "", "", "]");
		r = Nodes_read(cx, text, &v, NULL);
		CHECK(r == NULL || fails_inside(r, text));
		free(text);
	}
	/* 100,000 levels of nesting fail inside the text; 1000 stay within
	 * the budget and read whole, also after those failures */
	{
		size_t i;
		for (i = 0; i < sizeof nestings / sizeof nestings[0]; i++) {
			const struct nesting *c = &nestings[i];
			text = repeat("", c->open, deep, c->middle, c->close, "");
			r = read_as(c->reader, text);
			CHECK(fails_inside(r, text));
			free(text);
		}
		for (i = 0; i < sizeof nestings / sizeof nestings[0]; i++) {
			const struct nesting *c = &nestings[i];
			text = repeat("", c->open, 1000, c->middle, c->close, "");
			CHECK(read_as(c->reader, text) == NULL);
			free(text);
		}
		text = repeat("[", "leaf ", 1000, "", "", "]");
		{
			struct Nodes *v = NULL;
			r = Nodes_read(cx, text, &v, NULL);
			CHECK(r == NULL && Nodes_length(cx, v) == 1000);
		}
		free(text);
	}
	/* a read that ran out of stack in its first alternative fails, though
	 * the second would read the text flat */
	{
		union Either *e = NULL;
		text = repeat("p ", "d ", deep, "e", "", "");
		r = Either_read(cx, text, &e, NULL);
		CHECK(fails_inside(r, text));
		free(text);
		text = repeat("p ", "d ", 1000, "e", "", "");
		r = Either_read(cx, text, &e, NULL);
		CHECK(r == NULL && Either_gettag(cx, e) == nested);
		free(text);
	}
	/* reading time grows with the length, not its square: ten times the
	 * length may take a generous fifty times as long */
	if (argc > 1 && strcmp(argv[1], "timing") == 0) {
		double small = time_integers(200000), large = time_integers(2000000);
		double small_s = time_string(200000), large_s = time_string(2000000);
		printf("integers: 200k %.3fs, 2M %.3fs; string: 200k %.3fs, 2M %.3fs\n", small, large, small_s,
		       large_s);
		CHECK(large < 50 * small + 0.05);
		CHECK(large_s < 50 * small_s + 0.05);
	}
	if (failures != 0) {
		printf("stress user: %d checks failed\n", failures);
		return 1;
	}
	printf("stress user: all checks passed\n");
	return 0;
}
