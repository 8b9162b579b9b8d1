/* One side of the syntax trees' before/after benchmark: built with one
 * library of bench/text/ast.kv into a shared object of its own, so that two
 * libraries (the compiler's output before and after a change) are timed in
 * one process, round after round, on the same texts. It reads the texts
 * into trees kept by its root list, twice (the second copies for isequal at
 * the end of the list), and prints, encodes, decodes, compares them and
 * reads their printed texts. */
#include <string.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "GCfunc.h"
#include "QLstring.h"
#include "Stmt.h"
#include "Stmts.h"

static struct GC_context *cx;
static struct Stmts *trees;
static char **records, **printed;
static unsigned int *lengths;
static int count;

static union Stmt *read_text(const char *text)
{
	union Stmt *x;
	if (Stmt_read(cx, text, &x, NULL) != NULL) {
		fprintf(stderr, "side_ast: a text does not read\n");
		exit(1);
	}
	return x;
}

/* Reads the `n` texts into trees and their copies, and encodes the trees. */
void bench_side_fill(char **texts, int n)
{
	int i;
	if (cx == NULL) {
		cx = GC_CONTEXT_NEW();
		trees = Stmts_getroot(cx);
	}
	for (i = 0; i < count; i++) {
		free(records[i]);
		free(printed[i]);
	}
	free(records);
	free(printed);
	free(lengths);
	Stmts_removeall(cx, trees);
	records = malloc(sizeof *records * (size_t)n);
	printed = malloc(sizeof *printed * (size_t)n);
	lengths = malloc(sizeof *lengths * (size_t)n);
	count = n;
	for (i = 0; i < 2 * n; i++)
		Stmts_add(cx, trees, read_text(texts[i % n]));
	GC_do_major(cx);
	for (i = 0; i < n; i++) {
		struct QLstring *s = Stmt_tlvencode(cx, Stmts_get(cx, trees, i), &lengths[i]);
		SSIZE_T shown;
		records[i] = malloc(lengths[i]);
		QLstring_to_chararray(cx, s, records[i], lengths[i]);
		s = Stmt_show(cx, Stmts_get(cx, trees, i));
		shown = QLstring_length(cx, s);
		printed[i] = malloc((size_t)shown + 1);
		QLstring_to_cstring(cx, s, printed[i], shown + 1);
	}
	GC_do_major(cx);
}

/* On case `i`: prints (mode 0), encodes (1), decodes (2), compares with
 * its copy (3) or reads its printed text (4); returns the bytes written or
 * read, or isequal's result. */
unsigned long bench_side_run(int mode, int i)
{
	union Stmt *x = Stmts_get(cx, trees, i), *back;
	unsigned int len = 0;
	switch (mode) {
	case 0:
		return (unsigned long)QLstring_length(cx, Stmt_show(cx, x));
	case 1:
		(void)Stmt_tlvencode(cx, x, &len);
		return len;
	case 2:
		return Stmt_tlvdecode_bounded(cx, records[i], lengths[i], &back);
	case 4:
		return Stmt_read(cx, printed[i], &back, NULL) == NULL ? (unsigned long)strlen(printed[i]) : 0;
	default:
		return (unsigned long)Stmt_isequal(cx, x, Stmts_get(cx, trees, count + i));
	}
}

void bench_side_collect(void)
{
	GC_do_minor(cx);
}
