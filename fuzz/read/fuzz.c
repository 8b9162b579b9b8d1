/*
 * libFuzzer target of the generated readers: the input, up to its first
 * NUL byte, is read as a Top. A read must either fail at a position inside
 * the text or give a value that prints, reads back from its printed text,
 * equals the value first read and prints the same text again. Anything
 * else aborts, and so does any sanitizer report or stack overflow.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "QLstring.h"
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

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	char *text = malloc(size + 1);
	union Top *value = NULL;
	const char *r;

	if (cx == NULL) {
		cx = GC_CONTEXT_NEW();
	}
	memcpy(text, data, size);
	text[size] = '\0';
	r = Top_read(cx, text, &value, NULL);
	if (r != NULL) {
		if (r < text || r > text + strlen(text)) {
			abort(); /* a failure position outside the text */
		}
	} else {
		char *first = text_of(Top_show(cx, value));
		union Top *back = NULL;
		if (Top_read(cx, first, &back, NULL) != NULL || !Top_isequal(cx, value, back)) {
			abort(); /* the printed value does not read back as itself */
		} else {
			char *second = text_of(Top_show(cx, back));
			if (strcmp(first, second) != 0) {
				abort();
			}
			free(second);
		}
		free(first);
	}
	free(text);
	/* nothing read is kept: let the collector take it back */
	GC_do_minor(cx);
	return 0;
}
