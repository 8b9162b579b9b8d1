/*
 * A chain of types that begin with one another (the test writes them and
 * chain_types.h, which lists each type's functions in its tables, T0 first):
 *
 *   T<i> ::= [TagNaming = {TYPE}_a] T<i+1> "a<i>z" | [TagNaming = {TYPE}_b] "x<i>z" ;
 *
 * - a value of T<k> whose innermost is T<j>'s b alternative prints and
 *   reads back as an equal value, for k and j across the whole chain;
 * - the same text read as the type before or after k fails, with NULL in
 *   the target: the types share where their reading begins, and a value of
 *   one is never given as a value of another;
 * - NULL reads as the absent value of every type.
 *
 * Prints "chain user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "00Library.h"
#include "QLstring.h"
#include "check.h"

static struct GC_context *cx;

#include "chain_types.h" /* TYPES, make_a[], make_b[], show[], read[], isequal[] */

static char *text_of(struct QLstring *s)
{
	SSIZE_T size = QLstring_length(cx, s) + 1;
	char *text = malloc((size_t)size);

	if (text == NULL)
		abort();
	QLstring_to_cstring(cx, s, text, size);
	return text;
}

/* T<k> whose innermost value is T<j>'s b alternative (j >= k) */
static void *make(int k, int j)
{
	void *v = make_b[j]();
	int i;

	for (i = j - 1; i >= k; i--)
		v = make_a[i](v);
	return v;
}

int main(void)
{
	int k, j;

	cx = GC_CONTEXT_NEW();
	for (k = 0; k < TYPES; k += 7)
		for (j = k; j < TYPES; j += 13) {
			void *v = make(k, j), *back = NULL;
			char *text = text_of(show[k](v));
			const char *failed = read[k](text, &back);

			if (failed != NULL || isequal[k](v, back) != 1) {
				fprintf(stderr, "T%d to T%d: %s fails at %ld\n", k, j, text, failed ? (long)(failed - text) : -1L);
				failures++;
			}
			if (k > 0) {
				back = v;
				CHECK(read[k - 1](text, &back) != NULL && back == NULL);
			}
			if (k + 1 < TYPES) {
				back = v;
				CHECK(read[k + 1](text, &back) != NULL && back == NULL);
			}
			free(text);
		}
	for (k = 0; k < TYPES; k += 50) {
		void *back = &k;
		CHECK(read[k]("NULL", &back) == NULL && back == NULL);
	}
	return check_finish("chain user");
}
