/* Random syntax trees for the benchmarks of bench/text: reads definitions
 * of the forms `T ::= * E ;` and `T ::= "lit" F ... | ... ;` (ast.kv) and
 * writes the text of random, seeded values of them, with absent fields and
 * lists that thin out with depth. Included by one C file of a program. */
#ifndef ASTGEN_H_INCLUDED
#define ASTGEN_H_INCLUDED
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
		fprintf(stderr, "cannot read %s\n", path);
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
			fprintf(stderr, "%s is not defined in %s\n", types[i].name, path);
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

/* The text of a statement that holds a module body of `n` random statements
 * of type `stmt` (`If NULL [...] [] `), malloc'd; `nodes` counts its nodes. */
static char *ast_text(long n, int stmt)
{
	struct text t = {NULL, 0, 0};
	long k;
	nodes = 3; /* the statement, its body and its empty else */
	put(&t, "If NULL [", 9);
	for (k = 0; k < n; k++)
		gen(&t, stmt, 1);
	put(&t, "] [] ", 5);
	return t.p;
}

#endif /* !ASTGEN_H_INCLUDED */
