/* Large live heaps on the generated library (heap.kv, the node type of
 * GCBench) beside libgc (GC_MALLOC, GC_gcollect), three cases:
 *
 *   tree:    a complete binary tree of about n objects (n/2 nodes and n/2
 *            leaves), built young, hung from the node singleton and
 *            collected: the first collection (GC_do_minor, which promotes
 *            the whole tree; libgc: GC_gcollect) and later full ones
 *            (GC_do_major; GC_gcollect), per object, and the resident set
 *            before and after the collections;
 *   gcbench: Boehm's GCBench without its array of doubles: a stretch tree
 *            of depth 18, a long-lived tree of depth 16, then trees of depth
 *            4 to 16 built top-down and bottom-up and dropped; the engine
 *            collects (GC_do_minor) after each dropped tree;
 *   steady:  rounds of building a tree of 2^20 objects that replaces the one
 *            before and a full collection: time per object of a round, and
 *            the resident set after each of the first three rounds and the
 *            most after any later one.
 *
 * Every measurement runs in a process of its own (this program started
 * again with --child), so that each side's resident set is its own; the
 * sides alternate, round after round, and the medians are printed with the
 * ratio engine / libgc. BENCH_ROUNDS (default 5) sets the rounds;
 * BENCH_BEFORE may name the same program built with another engine, whose
 * figures are then printed beside as "before" (in the same rounds).
 *
 *   bench_heap [tree|gcbench|steady|all] [largest log2 size, default 23] */
#include <sys/resource.h>
#include <unistd.h>

#include <gc.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "Node.h"

#include "measure.h"

#define now bench_now
#define median bench_median

/* Resident set of this process, in MiB. */
static double rss_mib(void)
{
	long size, resident;
	FILE *f = fopen("/proc/self/statm", "r");
	if (f == NULL)
		return 0;
	if (fscanf(f, "%ld %ld", &size, &resident) != 2)
		resident = 0;
	fclose(f);
	return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/* ---- the generated library ----------------------------------------------- */

static struct GC_context *cx;

static union Node *engine_tree(int depth)
{
	union Node *l, *r;
	if (depth == 0)
		return Node_new_leaf(cx);
	l = engine_tree(depth - 1);
	r = engine_tree(depth - 1);
	return Node_newset_node(cx, l, r, depth, -depth);
}

/* GCBench's top-down construction: the children are set into a node that
 * exists already. */
static void engine_populate(int depth, union Node *x)
{
	if (depth == 0)
		return;
	Node_set_node_left(cx, x, Node_newset_node(cx, NULL, NULL, 0, 0));
	Node_set_node_right(cx, x, Node_newset_node(cx, NULL, NULL, 0, 0));
	engine_populate(depth - 1, Node_get_node_left(cx, x));
	engine_populate(depth - 1, Node_get_node_right(cx, x));
}

static long engine_count(union Node *x)
{
	if (x == NULL)
		return 0;
	if (Node_gettag(cx, x) != node)
		return 1;
	return 1 + engine_count(Node_get_node_left(cx, x)) + engine_count(Node_get_node_right(cx, x));
}

/* ---- libgc ---------------------------------------------------------------- */

struct gnode {
	struct gnode *left, *right;
	long i, j;
};

static struct gnode *gc_root; /* a static variable is one of libgc's roots */

static struct gnode *gc_new(struct gnode *l, struct gnode *r, long i, long j)
{
	struct gnode *x = GC_MALLOC(sizeof(struct gnode));
	if (x == NULL)
		abort();
	x->left = l;
	x->right = r;
	x->i = i;
	x->j = j;
	return x;
}

/* A leaf: a one-byte object, as the engine's leaf (size 0 counted as 1). */
static struct gnode *gc_leaf(void)
{
	void *x = GC_MALLOC(1);
	if (x == NULL)
		abort();
	return x;
}

static struct gnode *gc_tree(int depth)
{
	struct gnode *l, *r;
	if (depth == 0)
		return gc_leaf();
	l = gc_tree(depth - 1);
	r = gc_tree(depth - 1);
	return gc_new(l, r, depth, -depth);
}

static void gc_populate(int depth, struct gnode *x)
{
	if (depth == 0)
		return;
	x->left = gc_new(NULL, NULL, 0, 0);
	x->right = gc_new(NULL, NULL, 0, 0);
	gc_populate(depth - 1, x->left);
	gc_populate(depth - 1, x->right);
}

static long gc_count(struct gnode *x, int depth)
{
	if (depth == 0)
		return x != NULL;
	return 1 + gc_count(x->left, depth - 1) + gc_count(x->right, depth - 1);
}

/* ---- one measurement (the child) ----------------------------------------- */

/* What the tree and steady cases do, on either side. */
struct side {
	void (*start)(void);
	void (*hang)(int depth); /* a tree built young replaces the root's */
	void (*first)(void);     /* the collection right after a build */
	void (*full)(void);
	long (*count)(int depth); /* objects that the root reaches */
};

static void engine_start(void)
{
	cx = GC_CONTEXT_NEW();
}

static void engine_hang(int depth)
{
	Node_set_node_left(cx, Node_getroot_node(cx), depth < 0 ? NULL : engine_tree(depth));
}

static void engine_minor(void)
{
	GC_do_minor(cx);
}

static void engine_major(void)
{
	GC_do_major(cx);
}

static long engine_reached(int depth)
{
	(void)depth;
	return engine_count(Node_get_node_left(cx, Node_getroot_node(cx)));
}

static void gc_start(void)
{
	GC_INIT();
}

static void gc_hang(int depth)
{
	gc_root = depth < 0 ? NULL : gc_tree(depth);
}

static void gc_collect(void)
{
	GC_gcollect();
}

static long gc_reached(int depth)
{
	return gc_count(gc_root, depth);
}

static const struct side engine_side = {engine_start, engine_hang, engine_minor, engine_major, engine_reached};
static const struct side gc_side = {gc_start, gc_hang, gc_collect, gc_collect, gc_reached};

static long minor_faults(void)
{
	struct rusage ru;
	getrusage(RUSAGE_SELF, &ru);
	return ru.ru_minflt;
}

#define MAJORS 3

static int child_failed(const char *what)
{
	fprintf(stderr, "bench_heap: %s\n", what);
	return 1;
}

/* Prints: build s, first collection s, later full collection s (median),
 * RSS before and after the collections (MiB), page faults per object of the
 * first collection, and the first collection of the same tree built again
 * after the first one was dropped (s). */
static int child_tree(const struct side *side, int log2n)
{
	int depth = log2n - 1, i;
	long objects = (1L << log2n) - 1, faults;
	double t0, t1, t2, t3, later[MAJORS], before, after;
	side->start();
	t0 = now();
	side->hang(depth);
	t1 = now();
	before = rss_mib();
	faults = minor_faults();
	side->first();
	t2 = now();
	faults = minor_faults() - faults;
	for (i = 0; i < MAJORS; i++) {
		double t = now();
		side->full();
		later[i] = now() - t;
	}
	after = rss_mib();
	if (side->count(depth) != objects)
		return child_failed("part of the tree is lost");
	side->hang(-1);
	side->full();
	side->hang(depth);
	t3 = now();
	side->first();
	t3 = now() - t3;
	if (side->count(depth) != objects)
		return child_failed("part of the tree built again is lost");
	printf("%.9f %.9f %.9f %.3f %.3f %.6f %.9f\n", t1 - t0, t2 - t1, median(later, MAJORS), before, after,
	       (double)faults / (double)objects, t3);
	return 0;
}

#define STRETCH_DEPTH 18
#define LONG_LIVED_DEPTH 16
#define MIN_DEPTH 4
#define MAX_DEPTH 16

static long tree_size(int depth)
{
	return (1L << (depth + 1)) - 1;
}

/* Prints: seconds, RSS at the end (MiB). */
static int child_gcbench(int engine)
{
	double t0, t;
	int d;
	long i, iters;
	if (engine) {
		union Node *root;
		cx = GC_CONTEXT_NEW();
		root = Node_getroot_node(cx);
		t0 = now();
		engine_tree(STRETCH_DEPTH);
		GC_do_minor(cx);
		Node_set_node_left(cx, root, Node_newset_node(cx, NULL, NULL, 0, 0));
		engine_populate(LONG_LIVED_DEPTH, Node_get_node_left(cx, root));
		GC_do_minor(cx);
		for (d = MIN_DEPTH; d <= MAX_DEPTH; d += 2) {
			iters = 2 * tree_size(STRETCH_DEPTH) / tree_size(d);
			for (i = 0; i < iters; i++) {
				engine_populate(d, Node_newset_node(cx, NULL, NULL, 0, 0));
				GC_do_minor(cx);
				engine_tree(d);
				GC_do_minor(cx);
			}
		}
		t = now() - t0;
		if (engine_count(Node_get_node_left(cx, root)) != tree_size(LONG_LIVED_DEPTH))
			return child_failed("the engine lost the long-lived tree");
	} else {
		GC_INIT();
		t0 = now();
		gc_tree(STRETCH_DEPTH);
		gc_root = gc_new(NULL, NULL, 0, 0);
		gc_populate(LONG_LIVED_DEPTH, gc_root);
		for (d = MIN_DEPTH; d <= MAX_DEPTH; d += 2) {
			iters = 2 * tree_size(STRETCH_DEPTH) / tree_size(d);
			for (i = 0; i < iters; i++) {
				gc_populate(d, gc_new(NULL, NULL, 0, 0));
				gc_tree(d);
			}
		}
		t = now() - t0;
		if (gc_count(gc_root, LONG_LIVED_DEPTH) != tree_size(LONG_LIVED_DEPTH))
			return child_failed("libgc lost the long-lived tree");
	}
	printf("%.9f %.3f\n", t, rss_mib());
	return 0;
}

#define STEADY_LOG2 20
#define STEADY_ROUNDS 8

/* Prints: seconds per round (median), RSS after each of the first three
 * rounds and the most after any later one (MiB). */
static int child_steady(const struct side *side)
{
	double t[STEADY_ROUNDS], rss[STEADY_ROUNDS], most = 0;
	int r;
	side->start();
	for (r = 0; r < STEADY_ROUNDS; r++) {
		double t0 = now();
		side->hang(STEADY_LOG2 - 1);
		side->full();
		t[r] = now() - t0;
		rss[r] = rss_mib();
		if (r >= 3 && rss[r] > most)
			most = rss[r];
	}
	if (side->count(STEADY_LOG2 - 1) != (1L << STEADY_LOG2) - 1)
		return child_failed("part of the last tree is lost");
	printf("%.9f %.3f %.3f %.3f %.3f\n", median(t, STEADY_ROUNDS), rss[0], rss[1], rss[2], most);
	return 0;
}

static int child(const char *side, const char *what, int log2n)
{
	int engine = strcmp(side, "engine") == 0;
	if (strcmp(what, "tree") == 0)
		return child_tree(engine ? &engine_side : &gc_side, log2n);
	if (strcmp(what, "gcbench") == 0)
		return child_gcbench(engine);
	return child_steady(engine ? &engine_side : &gc_side);
}

/* ---- the parent ------------------------------------------------------------ */

#define MAX_FIGURES 7
#define MAX_ROUNDS 31

enum { ENGINE, LIBGC, BEFORE, SIDES };
static const char *const side_names[SIDES] = {"engine", "libgc", "before"};

struct figures {
	double v[MAX_FIGURES][MAX_ROUNDS];
	int n;
};

/* Runs one measurement in a process of its own; 0 when it failed. */
static int run_child(const char *program, const char *side, const char *what, int log2n, int nfig,
                     struct figures *out)
{
	char cmd[4096];
	double v[MAX_FIGURES];
	FILE *p;
	int i, ok;
	snprintf(cmd, sizeof cmd, "exec '%s' --child %s %s %d", program, side, what, log2n);
	fflush(stdout);
	p = popen(cmd, "r");
	if (p == NULL)
		return 0;
	ok = 1;
	for (i = 0; i < nfig; i++)
		ok = ok && fscanf(p, "%lf", &v[i]) == 1;
	if (pclose(p) != 0 || !ok)
		return 0;
	for (i = 0; i < nfig; i++)
		out->v[i][out->n] = v[i];
	out->n++;
	return 1;
}

/* The medians of every side's figures over interleaved rounds. */
static int measure(const char *self, const char *before, const char *what, int log2n, int nfig,
                   double med[SIDES][MAX_FIGURES])
{
	static struct figures fig[SIDES];
	int rounds = (int)bench_env("BENCH_ROUNDS", 5);
	int r, s, i;
	if (rounds < 1)
		rounds = 1;
	if (rounds > MAX_ROUNDS)
		rounds = MAX_ROUNDS;
	memset(fig, 0, sizeof fig);
	for (r = 0; r < rounds; r++)
		for (s = 0; s < SIDES; s++) {
			if (s == BEFORE && before == NULL)
				continue;
			if (!run_child(s == BEFORE ? before : self, s == LIBGC ? "libgc" : "engine", what, log2n, nfig,
			               &fig[s])) {
				fprintf(stderr, "bench_heap: the %s side of %s %d failed\n", side_names[s], what, log2n);
				return 0;
			}
		}
	for (s = 0; s < SIDES; s++)
		for (i = 0; i < nfig && fig[s].n > 0; i++)
			med[s][i] = median(fig[s].v[i], fig[s].n);
	return 1;
}

static void print_tree_row(const char *side, int log2n, const double *m, const double *gc)
{
	double per = 1e9 / (double)((1L << log2n) - 1);
	printf("%-6s 2^%-2d %6.1f %7.1f %6.2fx %6.1f %6.2fx %6.1f %6.2fx %6.1f %6.0f %6.0f %6.2fx %6.2fx\n", side, log2n,
	       m[0] * per, m[1] * per, m[1] / gc[1], m[6] * per, m[6] / gc[6], m[2] * per, m[2] / gc[2], m[5] * 1000, m[3],
	       m[4], m[4] / m[3], m[4] / gc[4]);
}

static void parent_tree(const char *self, const char *before, int largest)
{
	double med[SIDES][MAX_FIGURES];
	int k;
	printf("tree: ns per object of the build, the first collection, the first collection of the same tree built\n"
	       "again (again), the later full collections; page faults of the first collection per 1000 objects;\n"
	       "RSS in MiB before and after the collections\n");
	printf("%-6s %-4s %6s %7s %7s %6s %7s %6s %7s %6s %6s %6s %7s %7s\n", "side", "size", "build", "first", "/libgc",
	       "again", "/libgc", "later", "/libgc", "faults", "RSS", "after", "aft/bef", "/libgc");
	for (k = 16; k <= largest; k++) {
		if (!measure(self, before, "tree", k, 7, med))
			return;
		print_tree_row("engine", k, med[ENGINE], med[LIBGC]);
		if (before != NULL)
			print_tree_row("before", k, med[BEFORE], med[LIBGC]);
		print_tree_row("libgc", k, med[LIBGC], med[LIBGC]);
	}
}

static void parent_gcbench(const char *self, const char *before)
{
	double med[SIDES][MAX_FIGURES];
	int s;
	if (!measure(self, before, "gcbench", 0, 2, med))
		return;
	printf("\ngcbench: seconds and RSS at the end (MiB)\n");
	for (s = 0; s < SIDES; s++)
		if (s != BEFORE || before != NULL)
			printf("%-7s %8.3f s %7.2fx %7.0f MiB %6.2fx\n", side_names[s], med[s][0],
			       med[s][0] / med[LIBGC][0], med[s][1], med[s][1] / med[LIBGC][1]);
}

static void parent_steady(const char *self, const char *before)
{
	double med[SIDES][MAX_FIGURES];
	double per = 1e9 / (double)((1L << STEADY_LOG2) - 1);
	int s;
	if (!measure(self, before, "steady", 0, 5, med))
		return;
	printf("\nsteady (%d rounds of 2^%d objects): ns per object of a round; RSS (MiB) after rounds 1, 2 and 3, the "
	       "most after a later one and its ratio to round 3\n",
	       STEADY_ROUNDS, STEADY_LOG2);
	for (s = 0; s < SIDES; s++)
		if (s != BEFORE || before != NULL)
			printf("%-7s %8.1f %7.2fx %7.0f %7.0f %7.0f %7.0f %6.2fx\n", side_names[s], med[s][0] * per,
			       med[s][0] / med[LIBGC][0], med[s][1], med[s][2], med[s][3], med[s][4], med[s][4] / med[s][3]);
}

int main(int argc, char **argv)
{
	const char *what = argc > 1 ? argv[1] : "all";
	const char *before = getenv("BENCH_BEFORE");
	int largest = argc > 2 ? atoi(argv[2]) : 23;
	if (argc == 5 && strcmp(argv[1], "--child") == 0)
		return child(argv[2], argv[3], atoi(argv[4]));
	if (before != NULL && *before == '\0')
		before = NULL;
	if (largest < 16 || largest > 26) {
		fprintf(stderr, "bench_heap: the largest size is 2^16 to 2^26\n");
		return 2;
	}
	if (strcmp(what, "tree") == 0 || strcmp(what, "all") == 0)
		parent_tree(argv[0], before, largest);
	if (strcmp(what, "gcbench") == 0 || strcmp(what, "all") == 0)
		parent_gcbench(argv[0], before);
	if (strcmp(what, "steady") == 0 || strcmp(what, "all") == 0)
		parent_steady(argv[0], before);
	return 0;
}
