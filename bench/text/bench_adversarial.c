/* The reader on texts that a reader going back into what it read could
 * take time exponential in their length to read (bench/text/adversarial.kv),
 * per node of the value read:
 * - a balanced expression `(x + y)` of 2^d leaves, against the same with
 *   `<x + y>` (a literal that no parenthesis meets) as the reference;
 * - q in k parentheses where "(" is also a literal of the type, and q in k
 *   `<...>` where two alternatives share "<" and differ at their end, k up
 *   to the default nesting limit, against k = 10 as the reference (the
 *   ratio is the growth of the time per level). */
#include <stdint.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "Ex.h"
#include "Ey.h"
#include "Lt.h"
#include "Pq.h"

#include "measure.h"

static struct GC_context *cx;
static volatile uintptr_t sink;

struct reading {
	const char *(*read)(const char *text);
	char *text;
};

/* read_<T>(text): reads a T, keeping nothing. */
#define READER(T, name)                                           \
	static const char *name(const char *text)                 \
	{                                                         \
		union T *v;                                       \
		const char *r = T##_read(cx, text, &v, NULL);     \
		sink += (uintptr_t)v;                             \
		return r;                                         \
	}
READER(Ex, read_ex)
READER(Ey, read_ey)
READER(Pq, read_pq)
READER(Lt, read_lt)

static void run(void *arg)
{
	const struct reading *r = arg;
	if (r->read(r->text) != NULL) {
		fprintf(stderr, "bench_adversarial: a text did not read\n");
		exit(1);
	}
}

static void collect(void *arg)
{
	(void)arg;
	GC_do_minor(cx);
}

/* A text of its bytes. */
struct text {
	char *s;
	size_t n;
};
static void put(struct text *t, const char *s)
{
	size_t l = strlen(s);
	t->s = realloc(t->s, t->n + l + 1);
	memcpy(t->s + t->n, s, l + 1);
	t->n += l;
}

static void balanced(struct text *t, const char *open, const char *close, unsigned d)
{
	if (d == 0) {
		put(t, "n 7");
		return;
	}
	put(t, open);
	balanced(t, open, close, d - 1);
	put(t, d % 2 ? " + " : " * ");
	balanced(t, open, close, d - 1);
	put(t, close);
}

static char *nested(const char *open, const char *close, long k)
{
	struct text t = {NULL, 0};
	long i;
	put(&t, "");
	for (i = 0; i < k; i++)
		put(&t, open);
	put(&t, "q");
	for (i = 0; i < k; i++)
		put(&t, close);
	return t.s;
}

static void pair(const char *what, long nodes, struct reading *gen, struct reading *ref, long ref_nodes)
{
	struct bench_side g = {run, gen, collect}, r = {run, ref, collect};
	double gm, rm;
	int once;
	bench_pair(&g, &r, &gm, &rm, &once);
	/* per node of each side's own value */
	bench_report(what, nodes, gm, rm * (double)nodes / (double)ref_nodes, 1e9 / (double)nodes, once);
}

int main(void)
{
	static const unsigned depths[] = {6, 10, 14, 17};
	static const long levels[] = {100, 1000, 1999};
	unsigned i;

	cx = GC_CONTEXT_NEW();
	printf("reading adversarial texts: ns per node (the reference's time scaled to the same nodes)\n");
	bench_header("ns/node");
	for (i = 0; i < sizeof depths / sizeof depths[0]; i++) {
		struct text ex = {NULL, 0}, ey = {NULL, 0};
		struct reading gen = {read_ex, NULL}, ref = {read_ey, NULL};
		put(&ex, "");
		put(&ey, "");
		balanced(&ex, "(", ")", depths[i]);
		balanced(&ey, "<", ">", depths[i]);
		gen.text = ex.s;
		ref.text = ey.s;
		pair("expression ( vs <", (2L << depths[i]) - 1, &gen, &ref, (2L << depths[i]) - 1);
		free(ex.s);
		free(ey.s);
	}
	for (i = 0; i < sizeof levels / sizeof levels[0]; i++) {
		struct reading pq = {read_pq, nested("(", ")", levels[i])}, pq10 = {read_pq, nested("(", ")", 10)};
		struct reading lt = {read_lt, nested("<", ">", levels[i])}, lt10 = {read_lt, nested("<", ">", 10)};
		pair("q in k ( vs k=10", levels[i] + 1, &pq, &pq10, 11);
		pair("q in k <> vs k=10", levels[i] + 1, &lt, &lt10, 11);
		free(pq.text);
		free(pq10.text);
		free(lt.text);
		free(lt10.text);
	}
	return 0;
}
