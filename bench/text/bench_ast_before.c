/* The syntax trees of bench/text/ast.kv with the library as it is against
 * the same library as an earlier compiler wrote it ("before"): each is
 * built with bench/text/side_ast.c into a shared object, both are loaded
 * into this process and given the same random texts, and their show,
 * tlvencode, the TLV decoder, isequal and read (of the printed texts) are
 * timed in interleaved rounds
 * (bench/common/measure.h), on
 * - 1,000 texts of 4 statements each, one after another (met once, as a
 *   program meets them), and one of them over and over (hot in the caches);
 * - one text of 400, 4,000 and 40,000 statements.
 * Printed: ns per node, and after / before. */
#include <stdint.h>

#include "astgen.h"
#include "measure.h"
#include "side.h"

struct lib {
	void (*fill)(char **texts, int n);
	unsigned long (*run)(int mode, int i);
	void (*collect)(void);
	int mode, n, at;
};

static volatile uintptr_t sink;
static struct lib libs[2];
static const char *const mode_names[] = {"show", "tlvencode", "tlvdecode", "isequal", "read"};

static void load(struct lib *l, const char *path)
{
	*(void **)&l->fill = bench_side_symbol(path, "bench_side_fill");
	*(void **)&l->run = bench_side_symbol(path, "bench_side_run");
	*(void **)&l->collect = bench_side_symbol(path, "bench_side_collect");
}

/* The side's operation on its next text. */
static void run(void *arg)
{
	struct lib *l = arg;
	sink += (uintptr_t)l->run(l->mode, l->at);
	l->at = (l->at + 1) % l->n;
}

static void collect(void *arg)
{
	((struct lib *)arg)->collect();
}

static void measure(long statements, int n, double nodes)
{
	int mode, i, once;
	for (mode = 0; mode < 5; mode++) {
		struct bench_side a = {run, &libs[0], collect}, b = {run, &libs[1], collect};
		double ta, tb;
		libs[0].mode = libs[1].mode = mode;
		libs[0].n = libs[1].n = n;
		libs[0].at = libs[1].at = 0;
		for (i = 0; i < n; i++)
			if (libs[0].run(mode, i) != libs[1].run(mode, i)) {
				fprintf(stderr, "%s, text %d: the sides disagree\n", mode_names[mode], i);
				exit(1);
			}
		bench_pair(&a, &b, &ta, &tb, &once);
		printf("%-10s %10ld %5d %9.0f  %9.2f  %9.2f  %5.2f\n", mode_names[mode], statements, n, nodes,
		       ta * 1e9 / nodes, tb * 1e9 / nodes, ta / tb);
		fflush(stdout);
	}
}

static void *body(void *unused)
{
	static const long sizes[] = {4, 400, 4000, 40000};
	int stmt = type_index("Stmt"), k, i;
	(void)unused;
	printf("Syntax trees (ast.kv), ns per node (medians of interleaved rounds)\n");
	printf("%-10s %10s %5s %9s  %9s  %9s  %5s\n", "method", "statements", "texts", "nodes", "after", "before",
	       "ratio");
	for (k = 0; k < (int)(sizeof sizes / sizeof sizes[0]); k++) {
		int n = sizes[k] == 4 ? 1000 : 1;
		char **texts = malloc(sizeof *texts * (size_t)n);
		long all = 0, first = 0;
		for (i = 0; i < n; i++) {
			texts[i] = ast_text(sizes[k], stmt);
			all += nodes;
			if (i == 0)
				first = nodes;
		}
		libs[0].fill(texts, n);
		libs[1].fill(texts, n);
		measure(sizes[k], n, (double)all / n);
		if (n > 1) /* the first of the small texts, over and over */
			measure(sizes[k], 1, (double)first);
		for (i = 0; i < n; i++)
			free(texts[i]);
		free(texts);
	}
	return NULL;
}

int main(int argc, char **argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: %s <ast.kv> <after.so> <before.so>\n", argv[0]);
		return 2;
	}
	read_definitions(argv[1]);
	load(&libs[0], argv[2]);
	load(&libs[1], argv[3]);
	/* the earlier library may recurse on the C stack as deep as its value */
	return bench_on_big_stack(body, 1024) == 0 ? 0 : 1;
}
