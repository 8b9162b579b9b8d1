/* The generated reader against the generated printer on syntax trees of
 * the shape of a real language's (bench/text/ast.kv): modules of growing
 * numbers of statements, from about 1 KB to about 100 MB of text, with
 * absent fields and literals that begin one another. For each size, per
 * node of the tree: the printer's, the reader's and the TLV decoder's
 * time, the reader's time against the printer's and against the
 * decoder's, the printer's and the reader's MB/s, and the page faults
 * each side takes.
 *
 * The decoder builds the same tree, object for object, from its TLV
 * record: it is the reference for what building the value costs, so the
 * reader's own work is the difference between the two. The page faults
 * tell what the machine charges for fresh memory (a read and a decode
 * allocate the whole tree; a print allocates its text): where they grow
 * with the size, so does the time of every side that takes them.
 *
 * The trees are random but seeded: a generator reads ast.kv (its path is
 * the first argument) and writes the text of random values of Stmts, the
 * generated reader reads it into a list kept by the root Stmts_getroot, and
 * the sides are timed on that list, its printed text and its record. The
 * reads run on the program's own stack (8 MB by default). */
#include <stdint.h>
#include <sys/resource.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "QLstring.h"
#include "Stmt.h"
#include "Stmts.h"

#include "astgen.h"
#include "measure.h"

static struct GC_context *cx;
static volatile uintptr_t sink;

/* ---- the cases ------------------------------------------------------------- */

/* The texts of one size: each the text of a statement that holds a module
 * body of random statements (`If NULL [...] [] `), kept by the root. Small
 * texts come by the hundred, each read, printed and decoded in turn, as a
 * program meets them; they are also measured one text over and over (the
 * rows of one text), where the text, its tree and the way through them stay
 * in the processor's caches and branch predictors: those rows show the
 * sides' own work, the others what they cost on texts met once. */
#define MAX_TEXTS 1000
#define STATEMENTS_PER_SIZE 4000

struct texts {
	int n;
	union Stmt *trees[MAX_TEXTS];
	char *text[MAX_TEXTS], *record[MAX_TEXTS];
	size_t text_len[MAX_TEXTS], record_len[MAX_TEXTS];
	long tree_nodes[MAX_TEXTS];
	size_t bytes; /* of all texts */
	long nodes;   /* of all trees */
};

static struct texts cases;
static struct Stmts *root;

static char *text_of(struct QLstring *s, size_t *len)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	*len = (size_t)n;
	return text;
}

static void collect(void *arg)
{
	(void)arg;
	GC_do_minor(cx);
}

/* Each side goes through the texts in turn, from its own counter. */
static int next_case(void *arg)
{
	int *at = arg, i = *at;
	*at = (i + 1) % cases.n;
	return i;
}

static void show(void *arg)
{
	sink = (uintptr_t)Stmt_show(cx, cases.trees[next_case(arg)]);
}

static void read_back(void *arg)
{
	union Stmt *back;
	sink = (uintptr_t)Stmt_read(cx, cases.text[next_case(arg)], &back, NULL);
}

static void decode(void *arg)
{
	union Stmt *back;
	int i = next_case(arg);
	sink = (uintptr_t)Stmt_tlvdecode_bounded(cx, cases.record[i], cases.record_len[i], &back);
}

static long minor_faults(void)
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	return u.ru_minflt;
}

/* The page faults per operation of a side that takes `seconds` per
 * operation, over about as many operations and batches as one timed round
 * (a separate run: a fault count inside the timing would cost time). */
static double faults_per_op(const struct bench_side *s, double seconds)
{
	double min = bench_env("BENCH_MIN_SECONDS", 0.05);
	long iters = seconds >= min ? 1 : (long)(min / seconds) + 1, before;
	GC_do_major(cx);
	before = minor_faults();
	bench_time_batched(s, iters, bench_batch(seconds));
	return (double)(minor_faults() - before) / (double)iters;
}

static void fail(const char *what, int i)
{
	fprintf(stderr, "bench_ast: text %d: %s\n", i, what);
	exit(1);
}

/* `count` texts of `n` statements each: generated, read into the root, and
 * printed, read, encoded and decoded back to the same trees. */
static void fill(int count, long n, int stmt)
{
	union Stmt *back;
	int i;

	Stmts_removeall(cx, root);
	for (i = 0; i < cases.n; i++) {
		free(cases.text[i]);
		free(cases.record[i]);
	}
	cases.n = count;
	cases.bytes = 0;
	cases.nodes = 0;
	for (i = 0; i < count; i++) {
		char *text = ast_text(n, stmt);
		if (Stmt_read(cx, text, &back, NULL) != NULL)
			fail("the generated text does not read", i);
		Stmts_add(cx, root, back);
		cases.tree_nodes[i] = nodes;
		cases.nodes += nodes;
		free(text);
	}
	/* The trees are old and stay where they are from here on. */
	GC_do_major(cx);
	for (i = 0; i < count; i++) {
		unsigned int length;
		cases.trees[i] = Stmts_get(cx, root, i);
		cases.text[i] = text_of(Stmt_show(cx, cases.trees[i]), &cases.text_len[i]);
		cases.bytes += cases.text_len[i];
		if (Stmt_read(cx, cases.text[i], &back, NULL) != NULL || !Stmt_isequal(cx, back, cases.trees[i]))
			fail("the printed text does not read back", i);
		cases.record[i] = text_of(Stmt_tlvencode(cx, cases.trees[i], &length), &cases.record_len[i]);
		if (Stmt_tlvdecode_bounded(cx, cases.record[i], cases.record_len[i], &back) == 0 ||
		    !Stmt_isequal(cx, back, cases.trees[i]))
			fail("the record does not decode back", i);
		GC_do_minor(cx);
	}
	GC_do_major(cx);
}

/* One row: the sides on the first `count` texts of the size, in turn. */
static void measure(long statements, int count)
{
	int at_read = 0, at_show = 0, at_decode = 0, all = cases.n, once, once2;
	struct bench_side reader = {read_back, &at_read, collect}, printer = {show, &at_show, collect};
	struct bench_side decoder = {decode, &at_decode, collect};
	double read_s, show_s, read2_s, decode_s, n, bytes;

	cases.n = count;
	n = count == all ? (double)cases.nodes / count : (double)cases.tree_nodes[0];
	bytes = count == all ? (double)cases.bytes / count : (double)cases.text_len[0];
	bench_pair(&reader, &printer, &read_s, &show_s, &once);
	bench_pair(&reader, &decoder, &read2_s, &decode_s, &once2);
	printf("%-10ld %5d %11.0f %9.0f %7.1f%s %7.1f%s %8.1f%s %8.2fx %10.2fx %9.1f %9.1f %5.3f/%.3f/%.3f\n",
	       statements, count, bytes, n, show_s * 1e9 / n, once & 2 ? "*" : " ", read_s * 1e9 / n,
	       once & 1 ? "*" : " ", decode_s * 1e9 / n, once2 & 2 ? "*" : " ", read_s / show_s, read2_s / decode_s,
	       bytes / show_s / 1e6, bytes / read_s / 1e6, faults_per_op(&printer, show_s) / n,
	       faults_per_op(&reader, read_s) / n, faults_per_op(&decoder, decode_s) / n);
	fflush(stdout);
	cases.n = all;
}

int main(int argc, char **argv)
{
	static const long counts[] = {4, 40, 400, 4000, 40000, 400000};
	int stmt;
	size_t k;

	read_definitions(argc > 1 ? argv[1] : "bench/text/ast.kv");
	stmt = type_index("Stmt");
	cx = GC_CONTEXT_NEW();
	root = Stmts_getroot(cx);
	printf("Syntax trees (ast.kv): generated reader against the generated printer and against the TLV decoder\n"
	       "building the same trees, medians of %d interleaved rounds; per text: its bytes and nodes; per node:\n"
	       "times in ns and page faults (show/read/decode)\n",
	       (int)bench_env("BENCH_ROUNDS", 7));
	printf("%-10s %5s %11s %9s %8s %8s %9s %9s %11s %9s %9s %17s\n", "statements", "texts", "text bytes", "nodes",
	       "show ns", "read ns", "decode ns", "read/show", "read/decode", "show MB/s", "read MB/s", "faults s/r/d");
	for (k = 0; k < sizeof counts / sizeof counts[0]; k++) {
		fill(counts[k] < STATEMENTS_PER_SIZE ? (int)(STATEMENTS_PER_SIZE / counts[k]) : 1, counts[k], stmt);
		if (cases.n > 1)
			measure(counts[k], 1);
		measure(counts[k], cases.n);
	}
	printf("(* one run only)\n");
	fflush(stdout);
	return 0;
}
