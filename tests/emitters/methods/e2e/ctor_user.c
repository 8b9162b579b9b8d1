/* Uses the constructors, isequal and apply of a generated library through
 * its API only: objects made by new, getroot and newset carry their tag, the
 * size of their own alternative and reset or given fields; getroot keeps one
 * permanent object per tag and context; isequal compares deeply and pairs
 * container elements by position; apply calls the callback of the object's
 * tag with its fields. Collections run in between, so the objects must also
 * be laid out as the collector expects. */
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "Expr.h"
#include "Exprs.h"
#include "Counts.h"
#include "Names.h"
#include "Pair.h"
#include "Hooks.h"

#include "check.h"

/* The body size that the engine recorded in the object's header. */
static int body_size(void *x)
{
	return ((int *)x)[-1];
}

/* Fills the start of the young generation with garbage: after the minor
 * collection the next objects are allocated over it. */
static void dirty_young(struct GC_context *cx)
{
	int i;
	for (i = 0; i < 64; i++)
		memset(GC_alloc_young(cx, (int)Nil, 512), 0xA5, 512);
	GC_do_minor(cx);
}

static union Expr *num(struct GC_context *cx, long long v)
{
	return Expr_newset_Num(cx, v);
}

static union Expr *var(struct GC_context *cx, const char *name)
{
	return Expr_newset_Var(cx, QLstring_new_from_cstring(cx, name));
}

/* (a + (b + name)) */
static union Expr *tree(struct GC_context *cx, long long a, long long b, const char *name)
{
	return Expr_newset_Add(cx, num(cx, a), Expr_newset_Add(cx, num(cx, b), var(cx, name)));
}

static struct Counts *counts(struct GC_context *cx, int from, int to)
{
	struct Counts *c = Counts_new(cx);
	int i;
	for (i = from; i <= to; i++)
		Counts_add(cx, c, (unsigned short)i);
	return c;
}

static void test_new(struct GC_context *cx)
{
	union Expr *n, *a, *v, *z;
	union Pair *p;
	struct Exprs *es;
	struct Names *ns;
	int i;

	dirty_young(cx);
	n = Expr_new_Num(cx);
	a = Expr_new_Add(cx);
	v = Expr_new_Var(cx);
	z = Expr_new_Nil(cx);
	p = Pair_new_Both(cx);
	CHECK(GETTAG(n) == Num && GETTAG(a) == Add && GETTAG(v) == Var && GETTAG(z) == Nil);
	CHECK(GETTAG(p) == Both);
	CHECK(Expr_get_Num_value(cx, n) == 0);
	CHECK(Expr_get_Add_left(cx, a) == NULL && Expr_get_Add_right(cx, a) == NULL);
	CHECK(Expr_get_Var_name(cx, v) == NULL);
	CHECK(Pair_get_Both_a(cx, p) == 0 && Pair_get_Both_b(cx, p) == 0);
	CHECK(Pair_get_Both_counts(cx, p) == NULL && Pair_get_Both_names(cx, p) == NULL);
	/* each alternative gets its own structure's size, not the union's */
	CHECK(body_size(n) == (int)sizeof(long long));
	CHECK(body_size(a) == (int)(2 * sizeof(union Expr *)));
	CHECK(body_size(v) == (int)sizeof(struct QLstring *));
	CHECK(body_size(z) == 1);
	CHECK(Expr_new_Num(cx) != n);

	es = Exprs_new(cx);
	ns = Names_new(cx);
	CHECK(GETTAG(es) == Exprs && GETTAG(ns) == nameList);
	CHECK(Exprs_length(cx, es) == 0 && Exprs_get(cx, es, 0) == NULL);
	for (i = 0; i < 30; i++)
		Exprs_add(cx, es, num(cx, i));
	CHECK(Exprs_length(cx, es) == 30);
	for (i = 0; i < 30; i++)
		CHECK(Expr_get_Num_value(cx, Exprs_get(cx, es, i)) == i);
	CHECK(Exprs_new(cx) != es);
}

static void test_newset(struct GC_context *cx)
{
	union Expr *n = num(cx, LLONG_MIN);
	union Expr *v = var(cx, "x");
	union Expr *a = Expr_newset_Add(cx, n, v);
	union Expr *z = Expr_newset_Nil(cx);
	struct Counts *c = counts(cx, 1, 3);
	struct Names *ns = Names_new(cx);
	union Pair *p = Pair_newset_Both(cx, -128, ULLONG_MAX, c, ns);

	CHECK(GETTAG(n) == Num && Expr_get_Num_value(cx, n) == LLONG_MIN);
	CHECK(GETTAG(a) == Add && Expr_get_Add_left(cx, a) == n && Expr_get_Add_right(cx, a) == v);
	CHECK(GETTAG(v) == Var && QLstring_isequal(cx, Expr_get_Var_name(cx, v), QLstring_new_from_cstring(cx, "x")));
	CHECK(GETTAG(z) == Nil && body_size(z) == 1);
	CHECK(body_size(n) == (int)sizeof(long long) && body_size(a) == (int)(2 * sizeof(union Expr *)));
	CHECK(GETTAG(p) == Both && Pair_get_Both_a(cx, p) == -128 && Pair_get_Both_b(cx, p) == ULLONG_MAX);
	CHECK(Pair_get_Both_counts(cx, p) == c && Pair_get_Both_names(cx, p) == ns);
}

static void test_getroot(struct GC_context *cx)
{
	union Expr *r = Expr_getroot_Num(cx);
	union Expr *add = Expr_getroot_Add(cx);
	struct Exprs *list = Exprs_getroot(cx);
	struct GC_context *other = GC_CONTEXT_NEW();

	CHECK(GETTAG(r) == Num && Expr_get_Num_value(cx, r) == 0);
	Expr_set_Num_value(cx, r, 42);
	CHECK(Expr_getroot_Num(cx) == r);
	CHECK(Expr_get_Num_value(cx, Expr_getroot_Num(cx)) == 42); /* not reset again */
	CHECK(add != r && GETTAG(add) == Add);
	CHECK(Expr_get_Add_left(cx, add) == NULL && Expr_get_Add_right(cx, add) == NULL);
	CHECK(Expr_getroot_Num(other) != r); /* one singleton per context */
	CHECK(GETTAG(list) == Exprs && Exprs_length(cx, list) == 0 && Exprs_getroot(cx) == list);

	/* young objects hang from the roots through the collections */
	Expr_set_Add_left(cx, add, tree(cx, 1, 2, "left"));
	Expr_set_Add_right(cx, add, Expr_new_Nil(cx));
	Exprs_add(cx, list, tree(cx, 3, 4, "first"));
	Exprs_add(cx, list, var(cx, "second"));
	GC_do_minor(cx);
	GC_do_major(cx);
	dirty_young(cx);
	CHECK(Expr_getroot_Add(cx) == add && Exprs_getroot(cx) == list && Expr_getroot_Num(cx) == r);
	CHECK(Expr_get_Num_value(cx, r) == 42);
	CHECK(Expr_isequal(cx, Expr_get_Add_left(cx, add), tree(cx, 1, 2, "left")));
	CHECK(GETTAG(Expr_get_Add_right(cx, add)) == Nil);
	CHECK(Exprs_length(cx, list) == 2);
	CHECK(Expr_isequal(cx, Exprs_get(cx, list, 0), tree(cx, 3, 4, "first")));
	CHECK(Expr_isequal(cx, Exprs_get(cx, list, 1), var(cx, "second")));
}

static void test_isequal_values(struct GC_context *cx)
{
	struct QLstring *pieces = QLstring_new(cx);
	union Expr *a = tree(cx, 1, 2, "name");

	CHECK(int8_isequal(cx, -1, -1) && !int8_isequal(cx, -1, 1));
	CHECK(uint64_isequal(cx, ULLONG_MAX, ULLONG_MAX) && !uint64_isequal(cx, ULLONG_MAX, ULLONG_MAX - 1));
	CHECK(int_isequal(cx, 7, 7) && !uint16_isequal(cx, 1, 2));

	CHECK(Expr_isequal(cx, a, a));
	CHECK(Expr_isequal(cx, a, tree(cx, 1, 2, "name")));
	CHECK(!Expr_isequal(cx, a, tree(cx, 1, 3, "name"))); /* deep leaf differs */
	CHECK(!Expr_isequal(cx, a, tree(cx, 1, 2, "nam")));
	CHECK(Expr_isequal(cx, num(cx, 3), num(cx, 3)) && !Expr_isequal(cx, num(cx, 3), num(cx, 4)));
	CHECK(!Expr_isequal(cx, num(cx, 0), Expr_new_Nil(cx)));
	CHECK(Expr_isequal(cx, Expr_new_Nil(cx), Expr_newset_Nil(cx)));
	/* strings compare by content, not by chunking */
	QLstring_add_cstring(cx, pieces, "na");
	QLstring_add_cstring(cx, pieces, "me");
	CHECK(Expr_isequal(cx, Expr_newset_Var(cx, pieces), var(cx, "name")));

	/* tagged fields left NULL by new equal only NULL; a NULL string equals
	   the empty string, as it prints and encodes as one */
	CHECK(Expr_isequal(cx, Expr_new_Add(cx), Expr_new_Add(cx)));
	CHECK(!Expr_isequal(cx, Expr_new_Add(cx), Expr_newset_Add(cx, num(cx, 1), num(cx, 2))));
	CHECK(!Expr_isequal(cx, Expr_newset_Add(cx, num(cx, 1), num(cx, 2)), Expr_new_Add(cx)));
	CHECK(Expr_isequal(cx, Expr_new_Var(cx), var(cx, "")) && Expr_isequal(cx, var(cx, ""), Expr_new_Var(cx)));
	CHECK(!Expr_isequal(cx, Expr_new_Var(cx), var(cx, "x")));
	CHECK(Expr_isequal(cx, Expr_new_Var(cx), Expr_new_Var(cx)));
	CHECK(Expr_isequal(cx, NULL, NULL) && !Expr_isequal(cx, a, NULL) && !Expr_isequal(cx, NULL, a));
}

static void test_isequal_containers(struct GC_context *cx)
{
	struct Counts *x = counts(cx, 1, 20);
	struct Counts *y = Counts_new(cx);
	struct Counts *z = Counts_new(cx);
	struct Exprs *ex = Exprs_new(cx), *ey = Exprs_new(cx);
	struct Names *nx = Names_new(cx), *ny = Names_new(cx);
	int i;

	CHECK(Counts_isequal(cx, x, x));
	CHECK(Counts_isequal(cx, Counts_new(cx), Counts_new(cx)));
	CHECK(Counts_isequal(cx, x, counts(cx, 1, 20)));
	CHECK(!Counts_isequal(cx, x, counts(cx, 1, 19)) && !Counts_isequal(cx, x, counts(cx, 0, 19)));
	CHECK(!Counts_isequal(cx, x, NULL));

	/* y holds 1..20 in chunks of 5, 13 and 2 elements: paired by position */
	y = counts(cx, 1, 5);
	for (i = 0; i < 8; i++)
		Counts_add(cx, y, 9999);
	for (i = 6; i <= 20; i++)
		Counts_add(cx, y, (unsigned short)i);
	for (i = 0; i < 8; i++)
		Counts_remove(cx, y, 9999);
	CHECK(Counts_length(cx, y) == 20);
	CHECK(Counts_isequal(cx, x, y) && Counts_isequal(cx, y, x));
	/* z holds 1..20 behind an emptied base chunk */
	for (i = 0; i < 13; i++)
		Counts_add(cx, z, 9999);
	for (i = 1; i <= 20; i++)
		Counts_add(cx, z, (unsigned short)i);
	for (i = 0; i < 13; i++)
		Counts_remove(cx, z, 9999);
	CHECK(Counts_length(cx, z) == 20);
	CHECK(Counts_isequal(cx, x, z) && Counts_isequal(cx, z, x) && Counts_isequal(cx, y, z));
	Counts_set(cx, z, 19, 21);
	CHECK(!Counts_isequal(cx, x, z) && !Counts_isequal(cx, z, x));

	/* elements of a defined type and strings compare deeply */
	for (i = 0; i < 15; i++) {
		Exprs_add(cx, ex, tree(cx, i, -i, "e"));
		Exprs_add(cx, ey, tree(cx, i, -i, "e"));
		Names_add(cx, nx, QLstring_new_from_cstring(cx, "n"));
		Names_add(cx, ny, QLstring_new_from_cstring(cx, "n"));
	}
	CHECK(Exprs_isequal(cx, ex, ey) && Names_isequal(cx, nx, ny));
	Exprs_set(cx, ey, 14, tree(cx, 14, -14, "f"));
	Names_set(cx, ny, 0, QLstring_new_from_cstring(cx, "m"));
	CHECK(!Exprs_isequal(cx, ex, ey) && !Names_isequal(cx, nx, ny));

	/* containers inside a tagged value */
	CHECK(Pair_isequal(cx, Pair_newset_Both(cx, 1, 2, counts(cx, 1, 20), nx),
	                   Pair_newset_Both(cx, 1, 2, y, Names_new(cx))) == 0);
	CHECK(Pair_isequal(cx, Pair_newset_Both(cx, 1, 2, counts(cx, 1, 20), nx),
	                   Pair_newset_Both(cx, 1, 2, y, nx)));
	CHECK(!Pair_isequal(cx, Pair_newset_Both(cx, 1, 2, x, nx), Pair_newset_Both(cx, 1, 3, x, nx)));
}

/* Fills the pool that x lies in with non-zero bytes from x to its end: the
 * objects allocated next from that pool start out on that garbage. */
static void dirty_rest_of_pool(void *x)
{
	char *end = (char *)GC_GET_POOLADDR(x) + GC_POOL_SIZE;
	memset(x, 0xA5, (size_t)(end - (char *)x));
}

static int same_pool(void *x, void *y)
{
	return GC_GET_POOLADDR(x) == GC_GET_POOLADDR(y);
}

/* Every function-pointer member of objects made by new, newset and getroot
 * is NULL, however dirty the memory they were made in. A fresh context, so
 * that the placeholder of the permanent pool is no singleton in use. */
static void test_function_pointers(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	void *young = GC_alloc_young(cx, (int)Nil, 1);
	void *permanent = GC_alloc_permanent(cx, (int)Nil, 1);
	union Hooks *hook, *bare, *set, *root_hook, *root_bare;

	dirty_rest_of_pool(young);
	dirty_rest_of_pool(permanent);
	hook = Hooks_new_Hook(cx);
	bare = Hooks_new_Bare(cx);
	set = Hooks_newset_Hook(cx, -7);
	root_hook = Hooks_getroot_Hook(cx);
	root_bare = Hooks_getroot_Bare(cx);
	CHECK(same_pool(hook, young) && same_pool(bare, young) && same_pool(set, young));
	CHECK(same_pool(root_hook, permanent) && same_pool(root_bare, permanent));

	CHECK(Hooks_get_Hook_cb(cx, hook) == NULL && Hooks_get_Hook_next(cx, hook) == NULL);
	CHECK(Hooks_get_Hook_n(cx, hook) == 0 && Hooks_get_cb(cx, hook) == NULL);
	CHECK(Hooks_get_Bare_cb(cx, bare) == NULL && Hooks_get_cb(cx, bare) == NULL);
	CHECK(Hooks_get_Hook_cb(cx, set) == NULL && Hooks_get_Hook_next(cx, set) == NULL);
	CHECK(Hooks_get_Hook_n(cx, set) == -7);
	CHECK(Hooks_get_Hook_cb(cx, root_hook) == NULL && Hooks_get_Hook_next(cx, root_hook) == NULL);
	CHECK(Hooks_get_Hook_n(cx, root_hook) == 0);
	CHECK(Hooks_get_Bare_cb(cx, root_bare) == NULL);
	CHECK(Hooks_getroot_Hook(cx) == root_hook);
}

/* What the apply callbacks saw. */
static int calls;
static int last_tag;
static long long last_value;
static union Expr *last_left, *last_right;
static struct QLstring *last_name;

static void on_Num(struct GC_context *cx, long long value)
{
	(void)cx;
	calls++, last_tag = Num, last_value = value;
}
static void on_Add(struct GC_context *cx, union Expr *left, union Expr *right)
{
	(void)cx;
	calls++, last_tag = Add, last_left = left, last_right = right;
}
static void on_Var(struct GC_context *cx, struct QLstring *name)
{
	(void)cx;
	calls++, last_tag = Var, last_name = name;
}
static void on_Nil(struct GC_context *cx)
{
	(void)cx;
	calls++, last_tag = Nil;
}

static void test_apply(struct GC_context *cx)
{
	union Expr *l = num(cx, 1), *r = num(cx, 2);
	union Expr *v = var(cx, "v");

	calls = 0;
	Expr_apply(cx, num(cx, -77), on_Num, on_Add, on_Var, on_Nil);
	CHECK(calls == 1 && last_tag == Num && last_value == -77);
	Expr_apply_(cx, Expr_newset_Add(cx, l, r), on_);
	CHECK(calls == 2 && last_tag == Add && last_left == l && last_right == r);
	Expr_apply_(cx, v, on_);
	CHECK(calls == 3 && last_tag == Var && last_name == Expr_get_Var_name(cx, v));
	Expr_apply(cx, Expr_new_Nil(cx), on_Num, on_Add, on_Var, on_Nil);
	CHECK(calls == 4 && last_tag == Nil);

	/* a NULL callback and a tag of no alternative call nothing */
	Expr_apply(cx, num(cx, 5), NULL, on_Add, on_Var, on_Nil);
	Expr_apply(cx, (union Expr *)Exprs_new(cx), on_Num, on_Add, on_Var, on_Nil);
	CHECK(calls == 4);
}

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();

	test_new(cx);
	test_newset(cx);
	test_isequal_values(cx);
	test_isequal_containers(cx);
	test_apply(cx);
	test_getroot(cx);
	test_function_pointers();
	if (failures != 0) {
		fprintf(stderr, "%d checks failed\n", failures);
		return 1;
	}
	puts("ctor user: all checks passed");
	return 0;
}
