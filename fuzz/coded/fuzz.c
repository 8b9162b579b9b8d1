/*
 * libFuzzer target of the coded reader (defs.kv is small enough that its
 * library codes its reader's states). The input, up to its first NUL byte,
 * is read as each type twice: by the type's reader, which runs the coded
 * states, and by the table driver alone (a copy of the library's tables
 * without the coded states). Both must give the same: the same failure
 * position inside the text, or equal values. A value
 * must print as a text that reads back as an equal value and prints the
 * same text again. Anything else aborts, and so does any sanitizer report.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "00Library.h"
#include "Doc.h"
#include "GCfunc.h"
#include "Item.h"
#include "Items.h"
#include "Nums.h"
#include "QLstring.h"

static struct GC_context *cx;
static struct textread_tables plain;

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
TYPE(Doc, union Doc)
TYPE(Items, struct Items)
TYPE(Nums, struct Nums)
TYPE(Item, union Item)

static const struct type types[] = {{0, read_Doc, show_Doc, isequal_Doc},
				    {1, read_Items, show_Items, isequal_Items},
				    {2, read_Nums, show_Nums, isequal_Nums},
				    {3, read_Item, show_Item, isequal_Item}};

/* The text of a value, NUL-terminated. */
static char *shown(const struct type *t, void *value)
{
	struct QLstring *s = t->show(value);
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

static void check(const struct type *t, const char *text)
{
	void *coded = NULL, *tabled = NULL, *back = NULL;
	const char *r = t->read(text, &coded);
	const char *q = textread_lr(cx, &plain, t->start, text, &tabled);
	char *first, *second;
	if (r != q) {
		abort(); /* the two drivers part */
	}
	if (r != NULL) {
		if (r < text || r > text + strlen(text) || coded != NULL || tabled != NULL) {
			abort(); /* a failure position outside the text, or a value */
		}
		return;
	}
	if (!t->isequal(coded, tabled)) {
		abort(); /* the two drivers read different values */
	}
	first = shown(t, coded);
	second = t->read(first, &back) == NULL ? shown(t, back) : NULL;
	if (second == NULL || !t->isequal(coded, back) || strcmp(first, second) != 0) {
		abort(); /* the printed value does not read back as itself and print the same text */
	}
	free(first);
	free(second);
}

int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	(void)argc;
	(void)argv;
	cx = GC_CONTEXT_NEW();
	plain = textread_tables;
	if (plain.coded == NULL) {
		abort(); /* the library does not code its states: nothing here is tested */
	}
	plain.direct = NULL;
	plain.coded = NULL;
	return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	char *text = malloc(size + 1);
	const struct type *t;

	memcpy(text, data, size);
	text[size] = '\0';
	for (t = types; t < types + sizeof types / sizeof types[0]; t++) {
		check(t, text);
	}
	free(text);
	/* nothing read is kept: let the collector take it back */
	GC_do_minor(cx);
	return 0;
}
