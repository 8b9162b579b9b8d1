/* isequal of the library as it is against the same library as an earlier
 * compiler wrote it ("before"): each is built with bench/isequal/side.c into
 * a shared object, both are loaded into this process and measured in
 * interleaved rounds (bench/common/measure.h), on equal pairs of
 * - records (five integers, a 24-byte string and 20 sub-records each),
 *   1 and 1,000 of them;
 * - a chain of records nested 10 to 100,000 deep;
 * - lists of 20 and 10,000 integers.
 * Printed: ns per record, per level and per element, and after / before.
 * The values are built without collecting, so they stay where they are. */
#include <stdint.h>

#include "measure.h"
#include "side.h"

struct lib {
	void (*fill)(int what, long n);
	int (*compare)(int what);
	int what;
};

static volatile uintptr_t sink;

static void load(struct lib *l, const char *path)
{
	*(void **)&l->fill = bench_side_symbol(path, "bench_side_fill");
	*(void **)&l->compare = bench_side_symbol(path, "bench_side_compare");
}

static void run(void *arg)
{
	struct lib *l = arg;
	sink += (uintptr_t)l->compare(l->what);
}

static void measure(struct lib *after, struct lib *before, int what, long n, const char *label)
{
	struct bench_side a = {run, after, NULL}, b = {run, before, NULL};
	double ta, tb;
	int once;
	after->fill(what, n);
	before->fill(what, n);
	after->what = before->what = what;
	if (after->compare(what) != 1 || before->compare(what) != 1) {
		fprintf(stderr, "%s %ld: not equal\n", label, n);
		exit(1);
	}
	bench_pair(&a, &b, &ta, &tb, &once);
	printf("%-22s %8ld  %9.2f  %9.2f  %5.2f\n", label, n, ta * 1e9 / (double)n, tb * 1e9 / (double)n, ta / tb);
}

int main(int argc, char **argv)
{
	static const long records[] = {1, 1000}, depths[] = {10, 100, 1000, 10000, 100000}, lengths[] = {20, 10000};
	struct lib after, before;
	unsigned k;
	if (argc != 3) {
		fprintf(stderr, "usage: %s <after.so> <before.so>\n", argv[0]);
		return 2;
	}
	load(&after, argv[1]);
	load(&before, argv[2]);
	printf("isequal, ns per record / level / element (medians of interleaved rounds)\n");
	printf("%-22s %8s  %9s  %9s  %5s\n", "case", "size", "after", "before", "ratio");
	for (k = 0; k < sizeof records / sizeof records[0]; k++)
		measure(&after, &before, 0, records[k], "records");
	for (k = 0; k < sizeof depths / sizeof depths[0]; k++)
		measure(&after, &before, 1, depths[k], "nesting");
	for (k = 0; k < sizeof lengths / sizeof lengths[0]; k++)
		measure(&after, &before, 2, lengths[k], "list of integers");
	return 0;
}
