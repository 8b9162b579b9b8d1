/* Checks for the C test programs: a failed check is reported with its place
 * and counted in `failures`, and the program's status tells whether any
 * failed. */
#ifndef KELVARN_TEST_CHECK_H
#define KELVARN_TEST_CHECK_H

#include <stdio.h>

static int failures;

#define CHECK(cond)                                                          \
	do {                                                                     \
		if (!(cond)) {                                                       \
			fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
			        #cond);                                                  \
			failures++;                                                      \
		}                                                                    \
	} while (0)

/* Compares two integers as long and shows both values when they differ. */
#define CHECK_EQ(a, b)                                                       \
	do {                                                                     \
		long check_a_ = (long)(a), check_b_ = (long)(b);                     \
		if (check_a_ != check_b_) {                                          \
			fprintf(stderr, "%s:%d: check failed: %s == %s (%ld != %ld)\n",  \
			        __FILE__, __LINE__, #a, #b, check_a_, check_b_);         \
			failures++;                                                      \
		}                                                                    \
	} while (0)

/* The program's exit status, with a line saying how the checks went. */
static inline int
check_finish(const char *name)
{
	if (failures != 0) {
		fprintf(stderr, "%s: %d check(s) failed\n", name, failures);
		return 1;
	}
	printf("%s: all checks passed\n", name);
	return 0;
}

/* The bytes 0, 1, ... n-1 of a pattern that holds NUL, high and plain bytes. */
static inline void
pattern(char *out, long n, int seed)
{
	long i;
	for (i = 0; i < n; i++) {
		out[i] = (char)((i * 37 + seed) & 0xFF);
	}
}

#endif
