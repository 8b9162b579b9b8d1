/*
 * What a fuzz target that reads each input two ways needs (fuzz/coded):
 * the types as values, the check that the two ways agree and that a value
 * read prints as a text that reads back as itself, and the loop over the
 * types. The target defines its types' table and its
 * check, then LLVMFuzzerTestOneInput with fuzz_each_type.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "00Library.h"
#include "GCfunc.h"
#include "QLstring.h"

static struct GC_context *cx;

/* A type's start state in the tables (the types in the order of defs.kv),
 * its reader, printer and equality on values as void pointers. */
struct type {
	unsigned int start;
	const char *(*read)(const char *text, void **value);
	struct QLstring *(*show)(void *value);
	int (*isequal)(void *a, void *b);
};

#define TYPE(T, CT)                                                                   \
	static const char *read_##T(const char *text, void **value)                   \
	{                                                                             \
		CT *v = NULL;                                                         \
		const char *r = T##_read(cx, text, &v, NULL);                         \
		*value = v;                                                           \
		return r;                                                             \
	}                                                                             \
	static struct QLstring *show_##T(void *value) { return T##_show(cx, value); } \
	static int isequal_##T(void *a, void *b) { return T##_isequal(cx, a, b); }

/* The text of a value, NUL-terminated. */
static char *shown(const struct type *t, void *value)
{
	struct QLstring *s = t->show(value);
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

/* The reader's result on `text` (r, value) and the other way's (q, other)
 * must be the same failure position inside the text or equal values; a
 * value must print as a text that reads back as an equal value and prints
 * the same text again. */
static void agree(const struct type *t, const char *text, const char *r, void *value, const char *q, void *other)
{
	void *back = NULL;
	char *first, *second;
	if (r != q) {
		abort(); /* the two ways part */
	}
	if (r != NULL) {
		if (r < text || r > text + strlen(text) || value != NULL || other != NULL) {
			abort(); /* a failure position outside the text, or a value */
		}
		return;
	}
	if (!t->isequal(value, other)) {
		abort(); /* the two ways read different values */
	}
	first = shown(t, value);
	second = t->read(first, &back) == NULL ? shown(t, back) : NULL;
	if (second == NULL || !t->isequal(value, back) || strcmp(first, second) != 0) {
		abort(); /* the printed value does not read back as itself and print the same text */
	}
	free(first);
	free(second);
}

/* The input up to its first NUL byte, checked as each of the n types. */
static void fuzz_each_type(const uint8_t *data, size_t size, const struct type *types, size_t n,
			   void (*check)(const struct type *t, const char *text))
{
	char *text = malloc(size + 1);
	size_t i;

	memcpy(text, data, size);
	text[size] = '\0';
	for (i = 0; i < n; i++) {
		check(&types[i], text);
	}
	free(text);
	/* nothing read is kept: let the collector take it back */
	GC_do_minor(cx);
}
