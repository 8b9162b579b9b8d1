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
#include <ctype.h>
#include <stdint.h>
#include <sys/resource.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "QLstring.h"
#include "Stmt.h"
#include "Stmts.h"

#include "measure.h"

static struct GC_context *cx;
static volatile uintptr_t sink;

/* ---- the definitions, read from ast.kv ---------------------------------- */

#define MAX_TYPES 64
#define MAX_ALTS 32
#define MAX_FIELDS 8

struct alt {
	char literal[32];
	int nfields;
	int fields[MAX_FIELDS]; /* -1 string, -2 integer, else a type */
	int leaf;               /* holds no tagged value or list */
};

struct type {
	char name[32];
	int list;
	int element; /* of a list: as a field of an alternative */
	int nalts;
	struct alt alts[MAX_ALTS];
};

static struct type types[MAX_TYPES];
static int ntypes;
static const char *src;

static void skip_blanks(void)
{
	for (;;) {
		while (isspace((unsigned char)*src))
			src++;
		if (src[0] == '-' && src[1] == '-')
			while (*src != '\0' && *src != '\n')
				src++;
		else if (*src == '{' || *src == '[') { /* field names, tag naming */
			char close = *src == '{' ? '}' : ']';
			while (*src != '\0' && *src != close)
				src++;
			if (*src != '\0')
				src++;
		}
		else
			return;
	}
}

static int word(char *out)
{
	int n = 0;
	skip_blanks();
	while (isalnum((unsigned char)*src) || *src == '_')
		out[n++] = *src++;
	out[n] = '\0';
	return n;
}

static int type_index(const char *name)
{
	int i;
	if (strcmp(name, "string") == 0)
		return -1;
	if (strncmp(name, "int", 3) == 0)
		return -2;
	for (i = 0; i < ntypes; i++)
		if (strcmp(types[i].name, name) == 0)
			return i;
	strcpy(types[ntypes].name, name);
	return ntypes++;
}

/* Definitions of the forms `T ::= * E ;` and `T ::= "lit" F ... | ... ;`. */
static void read_definitions(const char *path)
{
	static char text[1 << 16];
	char name[64];
	FILE *f = fopen(path, "r");
	size_t n;
	int i, j, k;

	if (f == NULL || (n = fread(text, 1, sizeof text - 1, f)) == 0) {
		fprintf(stderr, "bench_ast: cannot read %s\n", path);
		exit(1);
	}
	fclose(f);
	text[n] = '\0';
	src = text;
	while (word(name) > 0) {
		struct type *t = &types[type_index(name)];
		skip_blanks();
		src += 3; /* ::= */
		skip_blanks();
		if (*src == '*') {
			src++;
			word(name);
			t->list = 1;
			t->element = type_index(name);
		} else {
			for (;;) {
				struct alt *a = &t->alts[t->nalts++];
				skip_blanks();
				if (*src == '"') {
					const char *end = strchr(src + 1, '"');
					memcpy(a->literal, src + 1, (size_t)(end - src - 1));
					src = end + 1;
				}
				while (word(name) > 0)
					a->fields[a->nfields++] = type_index(name);
				skip_blanks();
				if (*src != '|')
					break;
				src++;
			}
		}
		skip_blanks();
		src++; /* ; */
	}
	for (i = 0; i < ntypes; i++) {
		if (!types[i].list && types[i].nalts == 0) {
			fprintf(stderr, "bench_ast: %s is not defined in %s\n", types[i].name, path);
			exit(1);
		}
		for (j = 0; j < types[i].nalts; j++) {
			struct alt *a = &types[i].alts[j];
			a->leaf = 1;
			for (k = 0; k < a->nfields; k++)
				a->leaf = a->leaf && a->fields[k] < 0;
		}
	}
}

/* ---- random texts of the definitions -------------------------------------- */

struct text {
	char *p;
	size_t len, cap;
};

static void put(struct text *t, const char *s, size_t n)
{
	if (t->len + n + 1 > t->cap) {
		t->cap = (t->len + n + 1) * 2;
		t->p = realloc(t->p, t->cap);
	}
	memcpy(t->p + t->len, s, n);
	t->len += n;
	t->p[t->len] = '\0';
}

static unsigned long long rng = 88172645463325252ull;
static long nodes;

static unsigned below(unsigned n)
{
	rng ^= rng << 13;
	rng ^= rng >> 7;
	rng ^= rng << 17;
	return (unsigned)(rng % n);
}

static const char *const names[] = {"self", "x", "value", "result", "node", "i", "os.path", "items", "append",
				    "__init__", "data", "key"};

static void gen(struct text *t, int type, int depth);

static void gen_field(struct text *t, int field, int depth)
{
	char buf[32];
	if (field == -1) {
		int n = sprintf(buf, "\"%s\" ", names[below(sizeof names / sizeof names[0])]);
		put(t, buf, (size_t)n);
	} else if (field == -2) {
		int n = sprintf(buf, "%u ", below(3));
		put(t, buf, (size_t)n);
	} else if (!types[field].list && (below(4) == 0 || depth > 8)) {
		put(t, "NULL ", 5); /* an absent field */
	} else {
		gen(t, field, depth + 1);
	}
}

static void gen(struct text *t, int type, int depth)
{
	const struct type *ty = &types[type];
	int i;

	nodes++;
	if (ty->list) {
		unsigned n = depth > 6 ? 0 : below(depth < 3 ? 5 : 3);
		put(t, "[", 1);
		while (n-- > 0)
			gen_field(t, ty->element, depth);
		put(t, "] ", 2);
		return;
	}
	{
		const struct alt *a = &ty->alts[below((unsigned)ty->nalts)];
		int tries = 0;
		while (depth > 5 && !a->leaf && tries++ < 20)
			a = &ty->alts[below((unsigned)ty->nalts)];
		put(t, a->literal, strlen(a->literal));
		put(t, " ", 1);
		for (i = 0; i < a->nfields; i++)
			gen_field(t, a->fields[i], depth);
	}
}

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
	long k;

	Stmts_removeall(cx, root);
	for (i = 0; i < cases.n; i++) {
		free(cases.text[i]);
		free(cases.record[i]);
	}
	cases.n = count;
	cases.bytes = 0;
	cases.nodes = 0;
	for (i = 0; i < count; i++) {
		struct text t = {NULL, 0, 0};
		nodes = 3; /* the statement, its body and its empty else */
		put(&t, "If NULL [", 9);
		for (k = 0; k < n; k++)
			gen(&t, stmt, 1);
		put(&t, "] [] ", 5);
		if (Stmt_read(cx, t.p, &back, NULL) != NULL)
			fail("the generated text does not read", i);
		Stmts_add(cx, root, back);
		cases.tree_nodes[i] = nodes;
		cases.nodes += nodes;
		free(t.p);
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
