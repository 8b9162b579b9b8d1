/*
 * libFuzzer target of the generated readers: the input, up to its first
 * NUL byte, is read as a Told, a Top and an Amb. A read must either fail at
 * a position inside the text with nothing in the target, or give a value
 * that prints as a text that reads back. For a Told, whose text the
 * compiler does not warn about, what it reads back must equal the value
 * first read and print the same text again. Top and Amb hold types whose
 * text the compiler warns cannot tell some values apart: there the printed
 * text may read back as another value or fail at a position inside it, but
 * a value it reads back as must print that same text but for white space.
 * Anything else aborts, and so does any sanitizer report or stack
 * overflow.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Amb.h"
#include "GCfunc.h"
#include "QLstring.h"
#include "Told.h"
#include "Top.h"

static struct GC_context *cx;

/* The printed text of a value as a C string (printed text holds no NUL). */
static char *text_of(struct QLstring *s)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

/* A type's reader, printer and equality, on values as void pointers. */
struct type {
	const char *(*read)(const char *text, void **value);
	struct QLstring *(*show)(void *value);
	int (*isequal)(void *a, void *b);
	int warned; /* its text may not tell some values apart */
};

#define TYPE(T)                                                                 \
	static const char *read_##T(const char *text, void **value)             \
	{                                                                       \
		union T *v = NULL;                                              \
		const char *r = T##_read(cx, text, &v, NULL);                   \
		*value = v;                                                     \
		return r;                                                       \
	}                                                                       \
	static struct QLstring *show_##T(void *value) { return T##_show(cx, value); } \
	static int isequal_##T(void *a, void *b) { return T##_isequal(cx, a, b); }
TYPE(Told)
TYPE(Top)
TYPE(Amb)

static const struct type types[] = {
	{read_Told, show_Told, isequal_Told, 0}, {read_Top, show_Top, isequal_Top, 1}, {read_Amb, show_Amb, isequal_Amb, 1}};

/* Whether a and b are the same text but for white space. */
static int same_but_blanks(const char *a, const char *b)
{
	for (;;) {
		while (*a == ' ' || *a == '\t' || *a == '\n')
			a++;
		while (*b == ' ' || *b == '\t' || *b == '\n')
			b++;
		if (*a != *b)
			return 0;
		if (*a == '\0')
			return 1;
		a++;
		b++;
	}
}

static void check(const struct type *t, const char *text)
{
	void *value = NULL, *back = NULL;
	const char *r = t->read(text, &value);
	char *first, *second;
	if (r != NULL) {
		if (r < text || r > text + strlen(text) || value != NULL) {
			abort(); /* a failure position outside the text, or a value */
		}
		return;
	}
	first = text_of(t->show(value));
	r = t->read(first, &back);
	if (r != NULL) {
		if (!t->warned || r < first || r > first + strlen(first)) {
			abort(); /* the printed value does not read back */
		}
	} else {
		if (!t->warned && !t->isequal(value, back)) {
			abort(); /* the printed value reads back as another value */
		}
		second = text_of(t->show(back));
		if (t->warned ? !same_but_blanks(first, second) : strcmp(first, second) != 0) {
			abort(); /* what it reads back as prints another text */
		}
		free(second);
	}
	free(first);
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	char *text = malloc(size + 1);
	size_t i;

	if (cx == NULL) {
		cx = GC_CONTEXT_NEW();
	}
	memcpy(text, data, size);
	text[size] = '\0';
	for (i = 0; i < sizeof types / sizeof types[0]; i++) {
		check(&types[i], text);
	}
	free(text);
	/* nothing read is kept: let the collector take it back */
	GC_do_minor(cx);
	return 0;
}
