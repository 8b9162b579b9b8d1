/*
 * Long and deep texts on an 8 MB stack (the test runs this program under
 * `ulimit -s 8192`) and on threads with a stack of 1 MB: each read either
 * reads the whole text or fails cleanly at a position inside it, and never
 * overflows the stack.
 *
 * Lists of every kind of element read whole at any length, also where the
 * reader has to go back into elements it read, and parentheses at any
 * depth. Values nest as deep as the TLV decoders accept them and fail
 * inside the text where they nest deeper, also where a later alternative
 * would read the text flat.
 *
 * Prints "stress user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "Deep.h"
#include "Deeps.h"
#include "Either.h"
#include "ListI32.h"
#include "Node.h"
#include "Nodes.h"
#include "Pre.h"
#include "Pres.h"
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

/* A list of `n` values of Pre, each `unit`: reads whole, with the
 * alternative `tag` in every element. */
static void pres(size_t n, const char *unit, enum Tags tag)
{
	struct Pres *v = NULL;
	char *text = repeat("[", unit, n, "", "", "]");
	const char *r = Pres_read(cx, text, &v, NULL);

	CHECK(r == NULL && Pres_length(cx, v) == (int)n);
	CHECK(r == NULL && Pre_gettag(cx, Pres_get(cx, v, 0)) == tag &&
	      Pre_gettag(cx, Pres_get(cx, v, (int)n - 1)) == tag);
	free(text);
}

/* Reads on a thread whose stack is `kb` KB: the reads of long and deep
 * texts take the same small stack. */
struct on_stack {
	const char *text;
	enum reader reader;
	const char *result;
};

static void *read_on_thread(void *arg)
{
	struct on_stack *s = arg;
	s->result = read_as(s->reader, s->text);
	return NULL;
}

static const char *read_on_small_stack(enum reader reader, const char *text, size_t kb)
{
	pthread_t thread;
	pthread_attr_t attr;
	struct on_stack s;

	s.text = text;
	s.reader = reader;
	s.result = text;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, kb * 1024);
	if (pthread_create(&thread, &attr, read_on_thread, &s) != 0 || pthread_join(thread, NULL) != 0)
		CHECK(!"thread");
	pthread_attr_destroy(&attr);
	return s.result;
}

int main(void)
{
	const size_t million = 1000000, deep = 100000, limit = TLV_DECODE_MAX_DEPTH;
	char *text;
	const char *r;
	size_t i;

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
	/* a million tagged values whose literals begin one another, with
	 * absent values among them, in brackets and without */
	{
		struct Nodes *v = NULL;
		text = repeat("[", "leaf leafy \"x\" NULL ", million / 3, "", "", "]");
		r = Nodes_read(cx, text, &v, NULL);
		CHECK(r == NULL && Nodes_length(cx, v) == (int)(million / 3 * 3));
		/* NULL is an absent Node or `wide` holding an absent Widths, which
		 * print alike (the compiler warns of Node) */
		CHECK(r == NULL && (Nodes_get(cx, v, 2) == NULL || Node_gettag(cx, Nodes_get(cx, v, 2)) == wide) &&
		      Node_gettag(cx, Nodes_get(cx, v, 1)) == leafy);
		/* without the opening bracket, the closing one is left over; every
		 * NULL may also be read as `wide` holding it, and going back through
		 * all of them must not try every combination */
		r = Nodes_read(cx, text + 1, &v, NULL);
		CHECK(r != NULL && *r == ']');
		free(text);
	}
	/* a million elements that each read only after going back into them,
	 * elements that leave a way not taken behind them, and words that a
	 * shorter literal begins */
	pres(million, "a 1 2 ", two);
	pres(million, "a 1 ", one);
	pres(million, "ab 1 ", word);
	/* parentheses nest without limit; values nest as deep as the TLV
	 * decoders accept them (TLV_DECODE_MAX_DEPTH) and fail cleanly where
	 * they nest deeper */
	text = repeat("", "(", deep, "7", ")", "");
	CHECK(read_as(INT32, text) == NULL);
	free(text);
	text = repeat("", "(", deep, "leaf", ")", "");
	CHECK(read_as(NODE, text) == NULL);
	free(text);
	for (i = 2; i < sizeof nestings / sizeof nestings[0]; i++) {
		const struct nesting *c = &nestings[i];
		/* the deepest value lies limit - 1 below the outermost one; where
		 * the middle is no value, the innermost opening is the deepest, and
		 * "nodes [" opens two values */
		size_t levels = (limit - (c->middle[0] != '\0' ? 1 : 0)) / (strcmp(c->open, "nodes [") == 0 ? 2 : 1);
		text = repeat("", c->open, levels, c->middle, c->close, "");
		CHECK(read_as(c->reader, text) == NULL);
		CHECK(read_on_small_stack(c->reader, text, 1024) == NULL);
		free(text);
		text = repeat("", c->open, levels + 1, c->middle, c->close, "");
		r = read_as(c->reader, text);
		CHECK(fails_inside(r, text));
		free(text);
		text = repeat("", c->open, deep, c->middle, c->close, "");
		r = read_as(c->reader, text);
		CHECK(fails_inside(r, text));
		free(text);
	}
	/* the stack a read takes grows neither with the length nor with the
	 * nesting of the text */
	text = repeat("nodes [", "leaf ", million, "", "", "]");
	CHECK(read_on_small_stack(NODE, text, 1024) == NULL);
	free(text);
	/* a read whose first alternative nests too deep fails there, though the
	 * second would read the text flat */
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
	if (failures != 0) {
		printf("stress user: %d checks failed\n", failures);
		return 1;
	}
	printf("stress user: all checks passed\n");
	return 0;
}
