/* For the C test programs that build long texts to read: a growing C
 * string, always terminated. */
#ifndef KELVARN_TEST_TEXT_BUFFER_H
#define KELVARN_TEST_TEXT_BUFFER_H

#include <stdlib.h>
#include <string.h>

struct text {
	char *s;
	size_t n, cap;
};

/* Appends `s`; out of memory the test cannot go on, and aborts. */
static inline void put(struct text *t, const char *s)
{
	size_t len = strlen(s);
	if (t->n + len + 1 > t->cap) {
		t->cap = 2 * (t->n + len + 1);
		t->s = realloc(t->s, t->cap);
		if (t->s == NULL)
			abort();
	}
	memcpy(t->s + t->n, s, len + 1);
	t->n += len;
}

#endif
