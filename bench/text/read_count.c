/* The text reader's instructions per element and per record under
 * callgrind (bench/text/read_count.sh): the library of bench/codec/bench.kv
 * prints a list of 100,000 integers, a list of 1,000 records of five
 * integers, a 24-byte string and 20 sub-records, and a list of 20 integers
 * read 1,000 times over (what a read costs besides its elements); each read
 * runs in a function of its own, so that callgrind's inclusive count of
 * run_ints (run_recs, run_short) divided by the elements (records) read
 * gives the figure.
 *
 * Usage: read_count ints|recs|short [reads] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "Ints.h"
#include "QLstring.h"
#include "Rec.h"
#include "Recs.h"
#include "Sub.h"
#include "Subs.h"

static char *text_of(struct GC_context *cx, struct QLstring *s)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *b = malloc((size_t)n + 1);
	if (b == NULL)
		exit(1);
	QLstring_to_cstring(cx, s, b, n + 1);
	return b;
}

__attribute__((noinline)) void run_ints(struct GC_context *cx, const char *text)
{
	struct Ints *back;
	if (Ints_read(cx, text, &back, NULL) != NULL) {
		fprintf(stderr, "the list does not read back\n");
		exit(1);
	}
}

__attribute__((noinline)) void run_short(struct GC_context *cx, const char *text)
{
	struct Ints *back;
	if (Ints_read(cx, text, &back, NULL) != NULL) {
		fprintf(stderr, "the short list does not read back\n");
		exit(1);
	}
}

__attribute__((noinline)) void run_recs(struct GC_context *cx, const char *text)
{
	struct Recs *back;
	if (Recs_read(cx, text, &back, NULL) != NULL) {
		fprintf(stderr, "the records do not read back\n");
		exit(1);
	}
}

int main(int argc, char **argv)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	int recs = argc > 1 && strcmp(argv[1], "recs") == 0, reads = argc > 2 ? atoi(argv[2]) : 3, r;
	int short_list = argc > 1 && strcmp(argv[1], "short") == 0;
	char *text;
	long i, j;

	if (recs) {
		struct Recs *list = Recs_getroot(cx);
		for (i = 0; i < 1000; i++) {
			char s[32];
			struct Subs *subs = Subs_new(cx);
			snprintf(s, sizeof s, "rec:%020ld", i);
			for (j = 0; j < 20; j++)
				Subs_add(cx, subs, Sub_newset_sub(cx, i * 20 + j, j));
			Recs_add(cx, list,
				 Rec_newset_rec(cx, i, i * 7, (i * 13) % 100000 - 50000, i * 1000003LL, i * 17UL,
						QLstring_new_from_cstring(cx, s), subs));
		}
		text = text_of(cx, Recs_show(cx, list));
	} else {
		struct Ints *list = Ints_getroot(cx);
		for (i = 0; i < (short_list ? 20 : 100000); i++)
			Ints_add(cx, list, (i * 7919) % 2000003 - 1000000);
		text = text_of(cx, Ints_show(cx, list));
	}
	for (r = 0; r < reads; r++) {
		if (recs)
			run_recs(cx, text);
		else if (short_list)
			for (i = 0; i < 1000; i++) {
				run_short(cx, text);
				if (i % 100 == 99)
					GC_do_minor(cx);
			}
		else
			run_ints(cx, text);
		GC_do_minor(cx);
	}
	free(text);
	return 0;
}
