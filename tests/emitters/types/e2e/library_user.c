/* Uses a generated library: creates the engine context with the generated
 * tables, builds objects of every generated layout, keeps them reachable from
 * permanent roots, and checks that they come through minor and major
 * collections whole.
 *
 * The structures of a type are defined only in its own source file, so this
 * program includes the sources of the types whose members it touches; the
 * rest (engine, string type, tables, other types) comes from generated.a. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "Expr.c"
#include "Exprs.c"
#include "Names.c"
#include "Counts.c"
#include "Wide.c"

#include "check.h"

/* Stored in each Num's eval field: returns the value doubled and ignores cx and s, so check_all
   expecting 40 to give 80 shows that the function pointer came through collection intact. */
static long eval_num(struct GC_context *cx, union Expr *x, struct QLstring *s)
{
	(void)cx, (void)s;
	return (long)x->m1.value * 2;
}

/* Zeroes the new young object so that any pointer field the caller leaves unset starts as NULL;
   add(cx, num(cx, 40), NULL) relies on this for its right side until main fills it in. */
static union Expr *new_expr(struct GC_context *cx, enum Tags tag, size_t size)
{
	union Expr *x = GC_alloc_young(cx, (int)tag, size);
	memset(x, 0, size);
	return x;
}

static union Expr *num(struct GC_context *cx, long long v)
{
	union Expr *x = new_expr(cx, Num, sizeof(struct Num));
	x->m1.value = v;
	x->m1.eval = eval_num;
	return x;
}

static union Expr *add(struct GC_context *cx, union Expr *l, union Expr *r)
{
	union Expr *x = new_expr(cx, Add, sizeof(struct Add));
	x->m2.left = l;
	x->m2.right = r;
	return x;
}

static union Expr *var(struct GC_context *cx, const char *name)
{
	union Expr *x = new_expr(cx, Var, sizeof(struct Var));
	/* The name is a separate young string object, so a Var reaches a second allocation that a
	   collection has to keep. */
	x->m3.name = QLstring_new_from_cstring(cx, name);
	return x;
}

/* The memset leaves chunk_num at 0 and every element slot NULL; pointing next and prev at the
   chunk itself makes a ring of one, which LINK_CHUNK then extends. */
static void init_ring(void *chunk, size_t size)
{
	struct Exprs *c = chunk; /* every chunk starts with next, prev, chunk_num */
	memset(chunk, 0, size);
	c->next = c;
	c->prev = c;
}

/* Links a young chunk behind the base of a ring, as the container's add
 * does, with the write barrier on every link. */
#define LINK_CHUNK(cx, base, n)                                              \
	do {                                                                     \
		(n)->prev = (base)->prev;                                            \
		(n)->next = (base);                                                  \
		(base)->prev->next = (n);                                            \
		(base)->prev = (n);                                                  \
		GC_add_card(cx, (n)->prev, (n));                                     \
		GC_add_card(cx, (base), (n));                                        \
	} while (0)

/* A negative result from QLstring_to_cstring counts as a mismatch; the 4096-byte static buffer
   holds long_name's 599 characters and its terminator. */
static int string_is(struct GC_context *cx, struct QLstring *s, const char *want)
{
	static char buff[4096];
	SSIZE_T n = QLstring_to_cstring(cx, s, buff, sizeof buff);
	return n >= 0 && strcmp(buff, want) == 0;
}

/* main fills the first 599 bytes with a repeating a to z; the last byte stays 0 from static
   initialisation, which ends the string. */
static char long_name[600];

/* Fills the young generation with objects of every tag, so that anything
 * still left in it is overwritten. */
static void churn(struct GC_context *cx)
{
	int i;
	/* Each round allocates an Add, a Num, a Var with its string and a Names chunk filled with 0xA5
	   bytes, and keeps none of them, so 20000 rounds leave only unreachable objects behind. */
	for (i = 0; i < 20000; i++) {
		union Expr *x = add(cx, num(cx, -1), var(cx, "garbage"));
		struct Names *n = GC_alloc_young(cx, (int)nameList, sizeof(struct Names));
		memset(n, 0xA5, sizeof *n);
		(void)x;
	}
}

/* Four permanent objects; check_all finds every object it examines by starting from one of these. */
struct roots {
	struct Exprs *exprs;
	struct Names *names;
	struct Counts *counts;
	union Wide *wide;
};

/* `when` is printed to stderr before the checks so that a failed check can be tied to the
   collection phase it follows. */
static void check_all(struct GC_context *cx, struct roots *r, const char *when)
{
	union Expr *tree, *left, *right, *v;
	struct Exprs *second;
	struct Names *names2;
	struct Counts *counts2;
	int i;

	fprintf(stderr, "checking %s\n", when);
	CHECK(GETTAG(r->exprs) == Exprs);
	CHECK(r->exprs->chunk_num == 2);
	/* Expected shape: tree is Add(Num 40, Add(Var long_name, tree)), and slot 1 holds a Nil. */
	tree = r->exprs->m1[0];
	CHECK(GETTAG(tree) == Add);
	left = tree->m2.left;
	right = tree->m2.right;
	CHECK(GETTAG(left) == Num);
	CHECK(left->m1.value == 40);
	CHECK(left->m1.eval(cx, left, NULL) == 80);
	CHECK(GETTAG(right) == Add);
	CHECK(GETTAG(right->m2.left) == Var);
	CHECK(string_is(cx, right->m2.left->m3.name, long_name));
	/* The cycle must survive as one object reached twice, not as two copies. */
	CHECK(right->m2.right == tree); /* a cycle */
	v = r->exprs->m1[1];
	CHECK(GETTAG(v) == Nil);

	/* the second chunk of the ring holds a full chunk of numbers */
	second = r->exprs->next;
	CHECK(second != r->exprs);
	CHECK(GETTAG(second) == Exprs);
	/* A ring of two: base and second point at each other in both directions. */
	CHECK(second->prev == r->exprs && second->next == r->exprs && r->exprs->prev == second);
	CHECK(second->chunk_num == Exprs_CONTAINER_CHUNK_SIZE);
	for (i = 0; i < second->chunk_num; i++) {
		CHECK(GETTAG(second->m1[i]) == Num);
		CHECK(second->m1[i]->m1.value == 1000 + i);
	}

	CHECK(GETTAG(r->names) == nameList);
	CHECK(r->names->chunk_num == 2);
	CHECK(string_is(cx, r->names->m1[0], "first"));
	CHECK(string_is(cx, r->names->m1[1], long_name));
	names2 = r->names->next;
	CHECK(names2 != r->names && names2->chunk_num == 1);
	CHECK(string_is(cx, names2->m1[0], "in the second chunk"));

	/* The base Counts chunk stays empty (chunk_num 0 from init_ring); its three values live only
	   in the second chunk. */
	CHECK(GETTAG(r->counts) == Counts);
	counts2 = r->counts->next;
	CHECK(counts2 != r->counts && counts2->next == r->counts);
	CHECK(counts2->chunk_num == 3);
	/* 65535 fills both bytes of a 2-byte element, the size checked in main. */
	CHECK(counts2->m1[0] == 0 && counts2->m1[1] == 65535 && counts2->m1[2] == 4242);

	CHECK(GETTAG(r->wide) == wide);
	CHECK(r->wide->m1.a == -128 && r->wide->m1.b == -32768);
	/* The minimums are written as max minus one because the positive literal 2147483648 or
	   9223372036854775808 would not fit the signed type. */
	CHECK(r->wide->m1.c == -2147483647L - 1 && r->wide->m1.d == -9223372036854775807LL - 1);
	CHECK(r->wide->m1.e == -7 && r->wide->m1.f == 255 && r->wide->m1.g == 65535);
	CHECK(r->wide->m1.h == 4294967295UL && r->wide->m1.i == 18446744073709551615ULL);
	CHECK(r->wide->m1.j == 7u);
	CHECK(string_is(cx, r->wide->m1.s, "wide"));
	/* all and counts are compared by address, so permanent objects must stay where they are across
	   both kinds of collection. */
	CHECK(r->wide->m1.all == r->exprs && r->wide->m1.counts == r->counts);
}

int main(void)
{
	struct GC_context *cx;
	struct roots r;
	union Expr *tree, *right;
	struct Exprs *second;
	struct Names *names2;
	struct Counts *counts2;
	int i;

	/* The tag numbers and the tables agree. */
	CHECK(GC_tag_base == 0 && QLstring == 1);
	/* The expected numbers follow the ASCII order of the type names, so uppercase names come
	   before nameList and wide. */
	CHECK(Add == 2 && Counts == 3 && Exprs == 4 && Nil == 5 && Num == 6 && Var == 7);
	CHECK(nameList == 8 && wide == 9);
	CHECK(GC_max_tagno == 9);
	/* Slot 0 (GC_tag_base) has neither a copy function nor a mark function. */
	CHECK(GCcopyfuncs[0] == 0 && GCmarkfuncs[0] == 0);
	CHECK(GCcopyfuncs[QLstring] == GCcopyQLstring && GCmarkfuncs[QLstring] == GCmarkQLstring);
	CHECK(GCcopyfuncs[Add] == GCcopyAdd && GCmarkfuncs[Add] == GCmarkAdd);
	CHECK(GCcopyfuncs[Counts] == GCcopyCounts && GCmarkfuncs[Counts] == GCmarkCounts);
	CHECK(GCcopyfuncs[Exprs] == GCcopyExprs && GCmarkfuncs[Exprs] == GCmarkExprs);
	CHECK(GCcopyfuncs[Nil] == GCcopyNil && GCmarkfuncs[Nil] == GCmarkNil);
	CHECK(GCcopyfuncs[Num] == GCcopyNum && GCmarkfuncs[Num] == GCmarkNum);
	CHECK(GCcopyfuncs[Var] == GCcopyVar && GCmarkfuncs[Var] == GCmarkVar);
	CHECK(GCcopyfuncs[nameList] == GCcopynameList && GCmarkfuncs[nameList] == GCmarknameList);
	CHECK(GCcopyfuncs[wide] == GCcopywide && GCmarkfuncs[wide] == GCmarkwide);

	/* Integer members have the widths of their types. */
	CHECK(sizeof(((struct wide *)0)->a) == 1 && sizeof(((struct wide *)0)->b) == 2);
	/* c and h only need at least 4 bytes, because long may be 8 bytes wide. */
	CHECK(sizeof(((struct wide *)0)->c) >= 4 && sizeof(((struct wide *)0)->d) == 8);
	CHECK(sizeof(((struct wide *)0)->f) == 1 && sizeof(((struct wide *)0)->g) == 2);
	CHECK(sizeof(((struct wide *)0)->h) >= 4 && sizeof(((struct wide *)0)->i) == 8);
	/* Each Counts element takes 2 bytes. */
	CHECK(sizeof(((struct Counts *)0)->m1) == Counts_CONTAINER_CHUNK_SIZE * 2);

	for (i = 0; i < (int)sizeof long_name - 1; i++)
		long_name[i] = (char)('a' + i % 26);

	/* The context has to exist before the first allocation below. */
	cx = GC_CONTEXT_NEW();
	CHECK(cx != NULL);

	/* Permanent roots, filled with young objects. */
	r.exprs = GC_alloc_permanent(cx, (int)Exprs, sizeof(struct Exprs));
	init_ring(r.exprs, sizeof(struct Exprs));
	/* The cycle needs two steps: tree is made with a NULL right, then right is made pointing at
	   tree, then tree's right is patched. */
	tree = add(cx, num(cx, 40), NULL);
	right = add(cx, var(cx, long_name), tree);
	tree->m2.right = right;
	r.exprs->m1[0] = tree;
	r.exprs->m1[1] = new_expr(cx, Nil, sizeof(struct Nil));
	r.exprs->chunk_num = 2;
	/* A permanent chunk now holds a young pointer, so its card is added for the minor collection
	   to find. */
	GC_add_card(cx, r.exprs, tree);
	second = GC_alloc_young(cx, (int)Exprs, sizeof(struct Exprs));
	init_ring(second, sizeof(struct Exprs));
	for (i = 0; i < Exprs_CONTAINER_CHUNK_SIZE; i++)
		second->m1[i] = num(cx, 1000 + i);
	second->chunk_num = Exprs_CONTAINER_CHUNK_SIZE;
	LINK_CHUNK(cx, r.exprs, second);

	r.names = GC_alloc_permanent(cx, (int)nameList, sizeof(struct Names));
	init_ring(r.names, sizeof(struct Names));
	r.names->m1[0] = QLstring_new_from_cstring(cx, "first");
	r.names->m1[1] = QLstring_new_from_cstring(cx, long_name);
	r.names->chunk_num = 2;
	GC_add_card(cx, r.names, NULL);
	names2 = GC_alloc_young(cx, (int)nameList, sizeof(struct Names));
	init_ring(names2, sizeof(struct Names));
	names2->m1[0] = QLstring_new_from_cstring(cx, "in the second chunk");
	names2->chunk_num = 1;
	LINK_CHUNK(cx, r.names, names2);

	/* Only the young second chunk gets values; the permanent base is left empty. */
	r.counts = GC_alloc_permanent(cx, (int)Counts, sizeof(struct Counts));
	init_ring(r.counts, sizeof(struct Counts));
	counts2 = GC_alloc_young(cx, (int)Counts, sizeof(struct Counts));
	init_ring(counts2, sizeof(struct Counts));
	counts2->m1[0] = 0;
	counts2->m1[1] = 65535;
	counts2->m1[2] = 4242;
	counts2->chunk_num = 3;
	LINK_CHUNK(cx, r.counts, counts2);

	r.wide = GC_alloc_permanent(cx, (int)wide, sizeof(struct wide));
	memset(r.wide, 0, sizeof(struct wide));
	r.wide->m1.a = -128;
	r.wide->m1.b = -32768;
	r.wide->m1.c = -2147483647L - 1;
	r.wide->m1.d = -9223372036854775807LL - 1;
	r.wide->m1.e = -7;
	r.wide->m1.f = 255;
	r.wide->m1.g = 65535;
	r.wide->m1.h = 4294967295UL;
	r.wide->m1.i = 18446744073709551615ULL;
	r.wide->m1.j = 7u;
	r.wide->m1.s = QLstring_new_from_cstring(cx, "wide");
	/* s is the only young pointer stored in r.wide; all and counts point at permanent objects. */
	GC_add_card(cx, r.wide, r.wide->m1.s);
	r.wide->m1.all = r.exprs;
	r.wide->m1.counts = r.counts;

	check_all(cx, &r, "before any collection");
	GC_do_minor(cx);
	/* Filling the young generation after the minor collection overwrites whatever stayed there, so
	   a root still pointing into it would fail the next check. */
	churn(cx);
	check_all(cx, &r, "after a minor collection");
	GC_do_major(cx);
	check_all(cx, &r, "after a major collection");
	/* Promote fresh objects into the tenure chunks that the major collection
	 * freed: nothing that is still reachable may be among them. */
	for (i = 0; i < 5; i++) {
		/* Each round promotes a fresh Add through a minor collection, then drops it by storing a
		   new Nil before the major collection, so slot 1 ends as the Nil that check_all expects. */
		r.exprs->m1[1] = add(cx, num(cx, i), var(cx, "fresh"));
		GC_add_card(cx, r.exprs, r.exprs->m1[1]);
		GC_do_minor(cx);
		churn(cx);
		r.exprs->m1[1] = new_expr(cx, Nil, sizeof(struct Nil));
		GC_add_card(cx, r.exprs, r.exprs->m1[1]);
		GC_do_minor(cx);
		GC_do_major(cx);
	}
	check_all(cx, &r, "after reusing freed chunks");

	/* Exit status 1 when any check failed; the pass line is printed only when none did. */
	if (failures == 0)
		printf("library user: all checks passed\n");
	return failures == 0 ? 0 : 1;
}
