/* The text reader's instructions per node of a syntax tree under callgrind
 * (bench/text/read_count.sh): one side library of bench/text/ast.kv reads
 * the printed text of a tree of 4,000 statements `reads` times through
 * bench_side_run, whose inclusive count divided by the nodes read gives the
 * figure; prints the nodes of the tree.
 *
 * Usage: read_count_ast <ast.kv> <side.so> [reads] */
#include <stdint.h>

#include "astgen.h"
#include "side.h"

int main(int argc, char **argv)
{
	void (*fill)(char **, int);
	unsigned long (*run)(int, int);
	int reads = argc > 3 ? atoi(argv[3]) : 1, i;
	char *t;

	if (argc < 3) {
		fprintf(stderr, "usage: read_count_ast <ast.kv> <side.so> [reads]\n");
		return 2;
	}
	read_definitions(argv[1]);
	*(void **)&fill = bench_side_symbol(argv[2], "bench_side_fill");
	*(void **)&run = bench_side_symbol(argv[2], "bench_side_run");
	t = ast_text(4000, type_index("Stmt"));
	fill(&t, 1);
	for (i = 0; i < reads; i++)
		if (run(4, 0) == 0) {
			fprintf(stderr, "the tree does not read back\n");
			return 1;
		}
	printf("%ld\n", nodes);
	return 0;
}
