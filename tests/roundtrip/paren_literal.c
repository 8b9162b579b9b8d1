/* Hand-written texts of paren_literal.kv, where "(" is a literal of Pq and
 * so, wherever a Pq may begin, that literal and not a parenthesis around a
 * value: each text reads as the value given, or fails cleanly (NULL in the
 * target) at the offset given, the first ")" that no pair can take. */
#include <stdio.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "Pq.h"

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Pq *q = Pq_newset_pq0(cx), *pair = Pq_newset_pq2(cx, q, q);
	static const struct {
		const char *text;
		int value; /* index into values, or -1: fails */
		long at;   /* where it fails */
	} cases[] = {
	    {"q", 0, 0},
	    {"(q, q)", 1, 0},
	    {" ( (q,q) , q ) ", 2, 0},
	    {"(q)", -1, 2},
	    {"( q )", -1, 4},
	    {"((q))", -1, 3},
	    {"((q, q))", -1, 7},
	    {"(((q), q), (q))", -1, 4},
	};
	union Pq *values[3];
	int failed = 0;
	unsigned i;
	values[0] = q;
	values[1] = pair;
	values[2] = Pq_newset_pq2(cx, pair, q);
	for (i = 0; i < sizeof cases / sizeof cases[0]; i++) {
		union Pq *v = NULL;
		const char *text = cases[i].text, *r = Pq_read(cx, text, &v, NULL);
		if (cases[i].value >= 0 ? r != NULL || !Pq_isequal(cx, v, values[cases[i].value])
					: r == NULL || v != NULL || r - text != cases[i].at) {
			printf("[%s]: %s at offset %ld\n", text, r != NULL ? "fails" : "reads as a value",
			       r != NULL ? (long)(r - text) : 0L);
			failed = 1;
		}
	}
	if (!failed)
		printf("paren_literal: passed\n");
	return failed;
}
