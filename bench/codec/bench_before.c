/* The TLV codec of the library as it is against the same library as an
 * earlier compiler wrote it ("before"): each is built with
 * bench/codec/side.c into a shared object, both are loaded into this process
 * and timed in interleaved rounds (bench/common/measure.h), encoding and
 * decoding
 * - 1,000 and 10,000 records (five integers, a 24-byte string and 20
 *   sub-records each);
 * - a chain of records nested 10 to 100,000 deep.
 * Printed: ns per record or level, and after / before. */
#include <stdint.h>

#include "measure.h"
#include "side.h"

struct lib {
	void (*fill)(int what, long n);
	unsigned long (*run)(int what, int mode);
	void (*collect)(void);
	int what, mode;
};

static volatile uintptr_t sink;
static struct lib libs[2];

static void load(struct lib *l, const char *path)
{
	*(void **)&l->fill = bench_side_symbol(path, "bench_side_fill");
	*(void **)&l->run = bench_side_symbol(path, "bench_side_run");
	*(void **)&l->collect = bench_side_symbol(path, "bench_side_collect");
}

static void run(void *arg)
{
	struct lib *l = arg;
	sink += (uintptr_t)l->run(l->what, l->mode);
}

static void collect(void *arg)
{
	((struct lib *)arg)->collect();
}

static void measure(struct lib *after, struct lib *before, int what, int mode, long n, const char *label)
{
	struct bench_side a = {run, after, collect}, b = {run, before, collect};
	double ta, tb;
	int once;
	after->what = before->what = what;
	after->mode = before->mode = mode;
	if (after->run(what, mode) != before->run(what, mode) || after->run(what, mode) == 0) {
		fprintf(stderr, "%s %ld: the sides disagree\n", label, n);
		exit(1);
	}
	bench_pair(&a, &b, &ta, &tb, &once);
	printf("%-22s %8ld  %9.2f  %9.2f  %5.2f\n", label, n, ta * 1e9 / (double)n, tb * 1e9 / (double)n, ta / tb);
	fflush(stdout);
}

static void *body(void *unused)
{
	static const long records[] = {1000, 10000}, depths[] = {10, 100, 1000, 10000, 100000};
	unsigned k;
	(void)unused;
	printf("TLV codec, ns per record / level (medians of interleaved rounds)\n");
	printf("%-22s %8s  %9s  %9s  %5s\n", "case", "size", "after", "before", "ratio");
	for (k = 0; k < sizeof records / sizeof records[0]; k++) {
		libs[0].fill(0, records[k]);
		libs[1].fill(0, records[k]);
		measure(&libs[0], &libs[1], 0, 0, records[k], "records encode");
		measure(&libs[0], &libs[1], 0, 1, records[k], "records decode");
	}
	for (k = 0; k < sizeof depths / sizeof depths[0]; k++) {
		libs[0].fill(1, depths[k]);
		libs[1].fill(1, depths[k]);
		measure(&libs[0], &libs[1], 1, 0, depths[k], "nesting encode");
		measure(&libs[0], &libs[1], 1, 1, depths[k], "nesting decode");
	}
	return NULL;
}

int main(int argc, char **argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: %s <after.so> <before.so>\n", argv[0]);
		return 2;
	}
	load(&libs[0], argv[1]);
	load(&libs[1], argv[2]);
	/* the earlier library may recurse on the C stack as deep as its value */
	return bench_on_big_stack(body, 1024) == 0 ? 0 : 1;
}
