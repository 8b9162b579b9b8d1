/* Checks for the C test programs built against generated libraries: a
 * failed check is reported with its place and counted in `failures`, and
 * the program's status tells whether any failed. */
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

#endif
