/* Timing for the benchmarks of the generated library against a reference
 * implementation measured in the same process: both sides of a case run in
 * alternation, round after round, and each side's median is reported beside
 * the other's with their ratio. The machine is shared, so single figures are
 * noisy; the median of interleaved rounds is what to read.
 *
 * Environment: BENCH_ROUNDS (default 7) rounds per case; BENCH_MIN_SECONDS
 * (default 0.05) the least time of one measurement, which repeats the
 * operation as often as needed; BENCH_BUDGET (default 60) the seconds one
 * case may take before it is skipped. */
#ifndef BENCH_MEASURE_H
#define BENCH_MEASURE_H

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* One side of a case: `run` performs the operation once on `arg`;
 * `cleanup` (may be NULL) runs after each measurement, outside the timing,
 * to release what the repetitions left behind. */
struct bench_side {
	void (*run)(void *arg);
	void *arg;
	void (*cleanup)(void *arg);
};

static double bench_now(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static double bench_env(const char *name, double fallback)
{
	const char *v = getenv(name);
	return v != NULL && *v != '\0' ? atof(v) : fallback;
}

/* Seconds per operation over `iters` repetitions, timed in batches of
 * `batch` with the side's cleanup between batches, outside the timing: the
 * generated side's garbage is collected every few milliseconds, as a
 * program that runs for long would, instead of piling up over a whole
 * measurement. */
static double bench_time_batched(const struct bench_side *s, long iters, long batch)
{
	double total = 0;
	long done = 0, i;
	while (done < iters) {
		long n = iters - done < batch ? iters - done : batch;
		double t0 = bench_now();
		for (i = 0; i < n; i++)
			s->run(s->arg);
		total += bench_now() - t0;
		done += n;
		if (s->cleanup != NULL)
			s->cleanup(s->arg);
	}
	return total / (double)iters;
}

/* The batch that lasts about 2 ms for an operation of `t` seconds. */
static long bench_batch(double t)
{
	return t > 0 && t < 0.002 ? (long)(0.002 / t) + 1 : 1;
}

static double bench_time(const struct bench_side *s, long iters)
{
	return bench_time_batched(s, iters, iters);
}

/* The repetitions that make one measurement last BENCH_MIN_SECONDS, from a
 * first single run whose time goes to *first. */
static long bench_calibrate(const struct bench_side *s, double *first)
{
	double min = bench_env("BENCH_MIN_SECONDS", 0.05);
	double t = bench_time(s, 1);
	long iters;
	*first = t;
	if (t >= min)
		return 1;
	iters = t > 0 ? (long)(min / t) + 1 : 1000000;
	return iters > 1000000 ? 1000000 : iters;
}

static int bench_cmp(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return x < y ? -1 : x > y;
}

static double bench_median(double *v, int n)
{
	qsort(v, (size_t)n, sizeof v[0], bench_cmp);
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

#define BENCH_MAX_ROUNDS 51

/* Medians of the seconds per operation of both sides, rounds interleaved.
 * A side whose single run would make the case pass BENCH_BUDGET is run
 * once only; *once tells which (bit 0 generated, bit 1 reference). A NULL
 * reference gives a median of 0. */
static void bench_pair(const struct bench_side *gen, const struct bench_side *ref, double *gen_med,
                       double *ref_med, int *once)
{
	double g[BENCH_MAX_ROUNDS], r[BENCH_MAX_ROUNDS];
	double budget = bench_env("BENCH_BUDGET", 60);
	int rounds = (int)bench_env("BENCH_ROUNDS", 7);
	long gi, ri = 0;
	double gfirst, rfirst = 0;
	int i, gn = 0, rn = 0;
	if (rounds < 1)
		rounds = 1;
	if (rounds > BENCH_MAX_ROUNDS)
		rounds = BENCH_MAX_ROUNDS;
	*once = 0;
	gi = bench_calibrate(gen, &gfirst);
	if (ref != NULL)
		ri = bench_calibrate(ref, &rfirst);
	if (gfirst * rounds > budget) {
		*once |= 1;
		g[gn++] = gfirst;
	}
	if (ref != NULL && rfirst * rounds > budget) {
		*once |= 2;
		r[rn++] = rfirst;
	}
	for (i = 0; i < rounds; i++) {
		if (!(*once & 1))
			g[gn++] = bench_time_batched(gen, gi, bench_batch(gfirst));
		if (ref != NULL && !(*once & 2))
			r[rn++] = bench_time_batched(ref, ri, bench_batch(rfirst));
	}
	*gen_med = bench_median(g, gn);
	*ref_med = ref != NULL ? bench_median(r, rn) : 0;
}

/* One line of a table: the case, its size, both sides per unit and the
 * ratio generated / reference. `unit` scales seconds per operation into the
 * printed figure (for example 1e9 / n for nanoseconds per element). */
static void bench_report(const char *what, long size, double gen, double ref, double unit, int once)
{
	printf("%-24s %9ld %12.1f%s %12.1f%s", what, size, gen * unit, once & 1 ? "*" : " ", ref * unit,
	       once & 2 ? "*" : " ");
	if (ref > 0)
		printf(" %8.2fx\n", gen / ref);
	else
		printf(" %9s\n", "-");
	fflush(stdout);
}

/* Per-element figures of one operation over growing sizes: fill(n) makes
 * the data of size n before both sides are measured on it. A size whose one
 * run would pass BENCH_BUDGET, judged from the size before as if the cost
 * per element grew with n, is skipped. */
static void bench_per_element(const char *what, const long *sizes, int nsizes, void (*fill)(long),
                              struct bench_side gen, struct bench_side ref)
{
	double budget = bench_env("BENCH_BUDGET", 60);
	double gprev = 0, rprev = 0;
	int k;
	for (k = 0; k < nsizes; k++) {
		long n = sizes[k];
		double gm, rm, growth = k > 0 ? (double)n * (double)n / (double)sizes[k - 1] : 0;
		int once;
		if (gprev * growth > budget || rprev * growth > budget) {
			printf("%-24s %9ld   skipped: one run would take over %.0f s\n", what, n, budget);
			continue;
		}
		fill(n);
		bench_pair(&gen, &ref, &gm, &rm, &once);
		bench_report(what, n, gm, rm, 1e9 / (double)n, once);
		gprev = gm / (double)n;
		rprev = rm / (double)n;
	}
}

static void bench_header(const char *unit)
{
	printf("%-24s %9s %13s %13s %9s\n", "case", "size", "generated", "reference", "ratio");
	printf("%-24s %9s %13s %13s %9s\n", "", "", unit, unit, "gen/ref");
}

/* Runs `body` on a thread with a stack of `mib` MiB: the generated
 * encoders and printers recurse once per level of nesting. */
static int bench_on_big_stack(void *(*body)(void *), size_t mib)
{
	pthread_attr_t attr;
	pthread_t th;
	void *rv;
	pthread_attr_init(&attr);
	if (pthread_attr_setstacksize(&attr, mib << 20) != 0 || pthread_create(&th, &attr, body, NULL) != 0) {
		fprintf(stderr, "cannot start the benchmark thread\n");
		return 1;
	}
	pthread_join(th, &rv);
	return rv == NULL ? 0 : 1;
}

#endif /* BENCH_MEASURE_H */
