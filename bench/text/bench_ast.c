/* The generated reader against the generated printer on syntax trees of
 * the shape of a real language's (bench/text/ast.kv): modules of growing
 * numbers of statements, from about 1 KB to about 100 MB of text, with
 * absent fields and literals that begin one another. For each size: the
 * printer's and the reader's MB/s, their time ratio, and the reader's ns
 * per node, which should stay flat as the text grows.
 *
 * The trees are random but seeded: a generator reads ast.kv (its path is
 * the first argument) and writes the text of random values of Stmts, the
 * generated reader reads it into a list kept by the root Stmts_getroot, and
 * both sides are timed on that list and on its printed text. The reads run
 * on the program's own stack (8 MB by default). */
#include <ctype.h>
#include <stdint.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "QLstring.h"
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

static struct Stmts *root;
static char *canonical;
static size_t canonical_len;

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

static void show(void *arg)
{
	(void)arg;
	sink = (uintptr_t)Stmts_show(cx, root);
}

static void read_back(void *arg)
{
	struct Stmts *back;
	(void)arg;
	sink = (uintptr_t)Stmts_read(cx, canonical, &back, NULL);
}

/* A module body of `n` statements: its text, read into the root and
 * printed again. */
static void fill(long n, int stmt)
{
	struct text t = {NULL, 0, 0};
	struct Stmts *read = NULL;
	const char *failed;
	long i;

	nodes = 1;
	put(&t, "[", 1);
	for (i = 0; i < n; i++)
		gen(&t, stmt, 1);
	put(&t, "]", 1);
	failed = Stmts_read(cx, t.p, &read, NULL);
	if (failed != NULL) {
		fprintf(stderr, "bench_ast: the generated text does not read at %ld: %.80s\n", (long)(failed - t.p),
			failed);
		exit(1);
	}
	Stmts_removeall(cx, root);
	Stmts_addlist(cx, root, read);
	free(t.p);
	free(canonical);
	canonical = text_of(Stmts_show(cx, root), &canonical_len);
	if (Stmts_read(cx, canonical, &read, NULL) != NULL || !Stmts_isequal(cx, read, root)) {
		fprintf(stderr, "bench_ast: the printed text does not read back\n");
		exit(1);
	}
	GC_do_major(cx);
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
	printf("Syntax trees (ast.kv): generated reader against the generated printer, medians of %d rounds\n",
	       (int)bench_env("BENCH_ROUNDS", 7));
	printf("%-11s %12s %10s %10s %10s %9s %12s\n", "statements", "text bytes", "nodes", "show MB/s", "read MB/s",
	       "read/show", "read ns/node");
	for (k = 0; k < sizeof counts / sizeof counts[0]; k++) {
		struct bench_side reader = {read_back, NULL, collect}, printer = {show, NULL, collect};
		double read_s, show_s;
		int once;
		fill(counts[k], stmt);
		bench_pair(&reader, &printer, &read_s, &show_s, &once);
		printf("%-11ld %12zu %10ld %9.1f%s %9.1f%s %9.2fx %12.1f\n", counts[k], canonical_len, nodes,
		       (double)canonical_len / show_s / 1e6, once & 2 ? "*" : " ", (double)canonical_len / read_s / 1e6,
		       once & 1 ? "*" : " ", read_s / show_s, read_s * 1e9 / (double)nodes);
		fflush(stdout);
	}
	printf("(* one run only)\n");
	fflush(stdout);
	return 0;
}
