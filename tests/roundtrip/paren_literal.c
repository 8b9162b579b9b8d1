/* Hand-written texts of paren_literal.kv that put parentheses around a
 * value of Pq, whose own literal is "(": each reads as the value in them. */
#include <stdio.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "Pq.h"

int main(void)
{
	static const char *const texts[] = {"(q)", "((q))", "( q )", "((q, q))", "(((q), q), (q))"};
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Pq *q = Pq_newset_pq0(cx), *pair = Pq_newset_pq2(cx, q, q);
	union Pq *expected[] = {q, q, q, pair, Pq_newset_pq2(cx, pair, q)};
	int failed = 0;
	unsigned i;
	for (i = 0; i < sizeof texts / sizeof texts[0]; i++) {
		union Pq *v = NULL;
		const char *r = Pq_read(cx, texts[i], &v, NULL);
		if (r != NULL || !Pq_isequal(cx, v, expected[i])) {
			printf("%s: %s at offset %ld\n", texts[i], r != NULL ? "fails" : "reads as another value",
			       r != NULL ? (long)(r - texts[i]) : 0L);
			failed = 1;
		}
	}
	if (!failed)
		printf("paren_literal: passed\n");
	return failed;
}
