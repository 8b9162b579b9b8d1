/* Uses the container operations and accessors of a generated library
 * through its headers: chunk boundaries at 13 elements, removal across
 * chunks, addlist, get out of range (set out of range stops: misuse_user.c),
 * values stored through add and set into permanent (and then tenured) objects surviving minor and major
 * collections, which needs the write barriers of those methods, and
 * per-alternative accessors that stop a program using them on an object of
 * another alternative. */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "Counts.h"
#include "Names.h"
#include "Shape.h"
#include "Shapes.h"
#include "Node.h"
#include "Item.h"

#include "check.h"
#include "stops.h"

/* ---- Containers of integers ---------------------------------------------- */

/* The chunk of Counts as its source lays it out (the header keeps it
 * opaque), so that the checks can see which elements share a chunk. */
struct Counts {
	struct Counts *next;
	struct Counts *prev;
	int chunk_num;
	long m1[13];
};

/* True when the ring of c has exactly the chunks of the given sizes, from
 * the base chunk on. */
static int chunks_are(struct Counts *c, const int *sizes, int n)
{
	struct Counts *m = c;
	int k = 0;
	do {
		if (k >= n || m->chunk_num != sizes[k])
			return 0;
		k++;
	} while ((m = m->next) != c);
	return k == n;
}

static long seen[200];
static int nseen;

static void collect(struct GC_context *cx, long v)
{
	(void)cx;
	if (nseen < 200)
		seen[nseen] = v;
	nseen++;
}

/* The container holds exactly want[0..n), seen through length, get (also
 * just out of range) and foreach. */
static int counts_are(struct GC_context *cx, struct Counts *c, const long *want, int n)
{
	int i;
	if (Counts_length(cx, c) != n)
		return 0;
	for (i = 0; i < n; i++)
		if (Counts_get(cx, c, i) != want[i])
			return 0;
	if (Counts_get(cx, c, n) != 0 || Counts_get(cx, c, -1) != 0)
		return 0;
	nseen = 0;
	Counts_foreach(cx, c, collect);
	return nseen == n && memcmp(seen, want, (size_t)n * sizeof want[0]) == 0;
}

static struct Counts *counts_of(struct GC_context *cx, const long *v, int n)
{
	struct Counts *c = Counts_new(cx);
	int i;
	for (i = 0; i < n; i++)
		Counts_add(cx, c, v[i]);
	return c;
}

static void check_integers(struct GC_context *cx)
{
	long v[40], want[60];
	struct Counts *c, *left, *right, *empty;
	int i;

	for (i = 0; i < 40; i++)
		v[i] = i;

	/* An empty container: nothing to get, visit or remove. */
	c = Counts_new(cx);
	CHECK(counts_are(cx, c, v, 0));
	Counts_remove(cx, c, 0);
	CHECK(counts_are(cx, c, v, 0));

	/* Thirteen elements fill the base chunk; the fourteenth opens a new
	 * one; get and set reach both, and get nothing beyond the last
	 * element. */
	for (i = 0; i < 13; i++)
		Counts_add(cx, c, i);
	CHECK(counts_are(cx, c, v, 13));
	Counts_add(cx, c, 13);
	CHECK(counts_are(cx, c, v, 14));
	Counts_set(cx, c, 13, 130);
	Counts_set(cx, c, 12, 120);
	memcpy(want, v, sizeof v);
	want[12] = 120;
	want[13] = 130;
	CHECK(counts_are(cx, c, want, 14));

	/* remove takes out only the first equal element: of equal values on
	 * both sides of the chunk boundary the second stays, of two in one
	 * chunk too. */
	memcpy(want, v, sizeof v);
	want[12] = want[13] = 99;
	c = counts_of(cx, want, 26);
	Counts_remove(cx, c, 99);
	memmove(want + 12, want + 13, 13 * sizeof want[0]);
	CHECK(counts_are(cx, c, want, 25));
	memcpy(want, v, sizeof v);
	want[11] = want[12] = 99;
	c = counts_of(cx, want, 26);
	Counts_remove(cx, c, 99);
	memmove(want + 11, want + 12, 14 * sizeof want[0]);
	CHECK(counts_are(cx, c, want, 25));

	/* 7, 1..12 in the base chunk and 13, 14, 7, 16..19 behind it: each
	 * remove of 7 takes out the first 7 that is left, and no other. */
	{
		static const long held[20] = { 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
		                               13, 14, 7, 16, 17, 18, 19 };
		static const long left[3][20] = {
			{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 7, 16, 17, 18, 19 },
			{ 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 7, 16, 17, 18, 19 },
			{ 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19 },
		};
		static const int chunks[4][2] = { { 13, 7 }, { 12, 7 }, { 11, 7 }, { 11, 6 } };
		int k;
		c = counts_of(cx, held, 20);
		CHECK(chunks_are(c, chunks[0], 2));
		for (k = 0; k < 3; k++) {
			Counts_remove(cx, c, 7);
			CHECK(counts_are(cx, c, left[k], 19 - k));
			CHECK(chunks_are(c, chunks[k + 1], 2));
		}
		Counts_remove(cx, c, 7);
		CHECK(counts_are(cx, c, left[2], 17));
		CHECK(chunks_are(c, chunks[3], 2));
	}

	/* Removing across chunks: 27 elements in chunks of 13, 13 and 1. The
	 * last chunk empties and leaves the ring; the next add opens a new one. */
	c = counts_of(cx, v, 27);
	Counts_remove(cx, c, 26);
	CHECK(counts_are(cx, c, v, 26));
	Counts_add(cx, c, 100);
	memcpy(want, v, sizeof v);
	want[26] = 100;
	CHECK(counts_are(cx, c, want, 27));
	/* The middle chunk empties and leaves the ring. */
	for (i = 13; i < 26; i++)
		Counts_remove(cx, c, i);
	want[13] = 100;
	CHECK(counts_are(cx, c, want, 14));
	/* The base chunk empties but stays. */
	for (i = 0; i < 13; i++)
		Counts_remove(cx, c, i);
	want[0] = 100;
	CHECK(counts_are(cx, c, want, 1));
	Counts_remove(cx, c, 12345);
	CHECK(counts_are(cx, c, want, 1));
	Counts_remove(cx, c, 100);
	CHECK(counts_are(cx, c, want, 0));
	Counts_add(cx, c, 7);
	want[0] = 7;
	CHECK(counts_are(cx, c, want, 1));

	/* removeall of a ring of three chunks. */
	c = counts_of(cx, v, 30);
	Counts_removeall(cx, c);
	CHECK(counts_are(cx, c, v, 0));
	Counts_add(cx, c, 0);
	Counts_add(cx, c, 1);
	CHECK(counts_are(cx, c, v, 2));

	/* addlist appends every element of the right side, in order, and
	 * leaves the right side as it was. */
	left = counts_of(cx, v, 10);
	right = counts_of(cx, v + 10, 20);
	empty = Counts_new(cx);
	Counts_addlist(cx, left, right);
	CHECK(counts_are(cx, left, v, 30));
	CHECK(counts_are(cx, right, v + 10, 20));
	Counts_addlist(cx, left, empty);
	CHECK(counts_are(cx, left, v, 30));
	Counts_addlist(cx, empty, right);
	CHECK(counts_are(cx, empty, v + 10, 20));

	/* A container added to itself gains one copy of what it held, whether
	 * its last chunk is partly filled, exactly full, or its only one. */
	{
		static const int sizes[] = { 20, 13, 26, 5, 0 };
		unsigned k;
		for (k = 0; k < sizeof sizes / sizeof sizes[0]; k++) {
			int n = sizes[k];
			c = counts_of(cx, v, n);
			Counts_addlist(cx, c, c);
			for (i = 0; i < 2 * n; i++)
				want[i] = v[i % n];
			CHECK(counts_are(cx, c, want, 2 * n));
		}
	}
}

/* ---- Collected elements and fields ---------------------------------------- */

static int string_is(struct GC_context *cx, struct QLstring *s, const char *want)
{
	char buff[256];
	return s != NULL && QLstring_to_cstring(cx, s, buff, sizeof buff) >= 0 && strcmp(buff, want) == 0;
}

static const char *name_of(int i)
{
	static char buff[64];
	snprintf(buff, sizeof buff, "name number %d, long enough for two chunks", i);
	return buff;
}

/* Fills the young generation, so that anything a collection left in it is
 * overwritten. */
static void churn(struct GC_context *cx)
{
	int i;
	for (i = 0; i < 20000; i++) {
		Shape_set_Rect_w(cx, Shape_new_Rect(cx), -1);
		(void)QLstring_new_from_cstring(cx, "garbage garbage garbage garbage garbage");
	}
}

static long radius_sum;
static int radius_calls;

static void add_radius(struct GC_context *cx, union Shape *s)
{
	radius_sum += Shape_get_Circle_r(cx, s);
	radius_calls++;
}

struct roots {
	struct Names *names;
	struct Shapes *shapes;
	union Node *node;
	union Item *item;
	int nnames;
	char names_want[40][64]; /* the text of every element of names */
};

static long node_cb(struct GC_context *cx, union Node *x, struct QLstring *s)
{
	(void)cx, (void)x, (void)s;
	return 42;
}

/* Stores a new young string at index i of names through set. */
static void set_name(struct GC_context *cx, struct roots *r, int i, const char *text)
{
	Names_set(cx, r->names, i, QLstring_new_from_cstring(cx, text));
	snprintf(r->names_want[i], sizeof r->names_want[i], "%s", text);
}

/* Appends a new young string to names through add. */
static void add_name(struct GC_context *cx, struct roots *r, const char *text)
{
	Names_add(cx, r->names, QLstring_new_from_cstring(cx, text));
	snprintf(r->names_want[r->nnames], sizeof r->names_want[0], "%s", text);
	r->nnames++;
}

static void check_roots(struct GC_context *cx, struct roots *r, const char *when)
{
	union Node *pair;
	int i, ok = 1;

	fprintf(stderr, "checking %s\n", when);
	CHECK(Names_length(cx, r->names) == r->nnames);
	for (i = 0; i < r->nnames; i++)
		if (!string_is(cx, Names_get(cx, r->names, i), r->names_want[i]))
			ok = 0;
	CHECK(ok);
	CHECK(Names_get(cx, r->names, r->nnames) == NULL);

	CHECK(Shapes_length(cx, r->shapes) == 20);
	for (i = 0, ok = 1; i < 20; i++) {
		union Shape *s = Shapes_get(cx, r->shapes, i);
		if (s == NULL || Shape_gettag(cx, s) != Circle || Shape_get_Circle_r(cx, s) != 100 + i)
			ok = 0;
	}
	CHECK(ok);
	radius_sum = radius_calls = 0;
	Shapes_foreach(cx, r->shapes, add_radius);
	CHECK(radius_calls == 20 && radius_sum == 20 * 100 + 19 * 20 / 2);

	CHECK(Node_gettag(cx, r->node) == Leaf);
	CHECK(Node_get_val(cx, r->node) == 7 && Node_get_Leaf_val(cx, r->node) == 7);
	CHECK(Node_get_cb(cx, r->node) == node_cb && Node_get_Leaf_cb(cx, r->node) == node_cb);
	pair = Node_get_Leaf_next(cx, r->node);
	CHECK(pair != NULL && Node_gettag(cx, pair) == Pair);
	if (pair != NULL) {
		CHECK(Node_get_val(cx, pair) == -3 && Node_get_Pair_val(cx, pair) == -3);
		CHECK(string_is(cx, Node_get_Pair_name(cx, pair), "pair name"));
	}

	CHECK(Item_gettag(cx, r->item) == A);
	CHECK(string_is(cx, Item_get_label(cx, r->item), "item label"));
	CHECK(string_is(cx, Item_get_A_label(cx, r->item), "item label"));
}

/* A minor collection, then the young generation overwritten, then all
 * checks: whatever a missing write barrier left behind is gone by then. */
static void minor_and_check(struct GC_context *cx, struct roots *r, const char *when)
{
	GC_do_minor(cx);
	churn(cx);
	check_roots(cx, r, when);
}

static void check_collected(struct GC_context *cx)
{
	static struct roots r;
	union Node *pair;
	int i;

	/* Permanent roots filled with young objects. */
	r.names = Names_getroot(cx);
	for (i = 0; i < 20; i++)
		add_name(cx, &r, name_of(i));
	r.shapes = Shapes_getroot(cx);
	for (i = 0; i < 20; i++) {
		union Shape *s = Shape_new_Circle(cx);
		Shape_set_Circle_r(cx, s, 100 + i);
		Shapes_add(cx, r.shapes, s);
	}
	r.node = Node_getroot_Leaf(cx);
	Node_set_val(cx, r.node, 7);
	Node_set_Leaf_cb(cx, r.node, node_cb);
	pair = Node_new_Pair(cx);
	Node_set_Pair_val(cx, pair, -3);
	Node_set_Pair_name(cx, pair, QLstring_new_from_cstring(cx, "pair name"));
	Node_set_Leaf_next(cx, r.node, pair);
	r.item = Item_getroot_A(cx);
	Item_set_label(cx, r.item, QLstring_new_from_cstring(cx, "item label"));
	check_roots(cx, &r, "before any collection");
	minor_and_check(cx, &r, "after a minor collection");

	/* One kind of store at a time into objects that are no longer young,
	 * each followed by a minor collection: its own write barrier is all
	 * that keeps the stored object. */
	set_name(cx, &r, 5, "set into the permanent base chunk");
	minor_and_check(cx, &r, "after set into the base chunk");
	set_name(cx, &r, 15, "set into a tenured chunk");
	minor_and_check(cx, &r, "after set into a tenured chunk");
	for (i = 20; i < 26; i++)
		add_name(cx, &r, name_of(i));
	minor_and_check(cx, &r, "after add into a tenured chunk");
	add_name(cx, &r, "in a new chunk");
	minor_and_check(cx, &r, "after add into a new chunk");
	/* This add finds the last chunk through the base chunk's prev link. */
	add_name(cx, &r, "behind it");
	minor_and_check(cx, &r, "after add behind the new chunk");
	Item_set_label(cx, r.item, QLstring_new_from_cstring(cx, "item label"));
	minor_and_check(cx, &r, "after a common setter");
	pair = Node_get_Leaf_next(cx, r.node);
	Node_set_Pair_name(cx, pair, QLstring_new_from_cstring(cx, "pair name"));
	minor_and_check(cx, &r, "after a per-alternative setter");

	GC_do_major(cx);
	churn(cx);
	check_roots(cx, &r, "after a major collection");

	/* Emptying the tenured middle chunk unlinks it; the rest of the ring
	 * stays reachable through both collections. */
	for (i = 13; i < 26; i++)
		Names_set(cx, r.names, i, NULL);
	for (i = 13; i < 26; i++)
		Names_remove(cx, r.names, NULL);
	CHECK(Names_length(cx, r.names) == 15);
	memmove(r.names_want[13], r.names_want[26], 2 * sizeof r.names_want[0]);
	r.nnames = 15;
	GC_do_minor(cx);
	GC_do_major(cx);
	churn(cx);
	check_roots(cx, &r, "after removing a chunk and both collections");
}

/* ---- Accessors of one alternative ----------------------------------------- */

/* Misuses of per-alternative accessors, each on a new object of another
 * alternative: writes past a smaller object, reads from one, and uses of
 * members that the object's alternative does not have. */
static void set_rect_h_of_circle(struct GC_context *cx)
{
	Shape_set_Rect_h(cx, Shape_new_Circle(cx), 1);
}
static void get_rect_h_of_circle(struct GC_context *cx)
{
	(void)Shape_get_Rect_h(cx, Shape_new_Circle(cx));
}
static void get_circle_r_of_rect(struct GC_context *cx)
{
	(void)Shape_get_Circle_r(cx, Shape_new_Rect(cx));
}
static void set_pair_name_of_leaf(struct GC_context *cx)
{
	Node_set_Pair_name(cx, Node_new_Leaf(cx), QLstring_new_from_cstring(cx, "x"));
}
static void get_leaf_next_of_pair(struct GC_context *cx)
{
	(void)Node_get_Leaf_next(cx, Node_new_Pair(cx));
}
static void set_pair_cb_of_leaf(struct GC_context *cx)
{
	Node_set_Pair_cb(cx, Node_new_Leaf(cx), node_cb);
}
static void get_b_n_of_a(struct GC_context *cx)
{
	(void)Item_get_B_n(cx, Item_new_A(cx));
}

/* A new context for a child process (GC_CONTEXT_NEW is a macro). */
static struct GC_context *fresh(void)
{
	return GC_CONTEXT_NEW();
}

/* True when `misuse` stops the program with the assertion of the accessor
 * `function` on an object of another alternative. */
static int stops_naming(void (*misuse)(struct GC_context *), const char *function)
{
	char want[128];
	snprintf(want, sizeof want, "%s: object of another alternative", function);
	return stops_saying(fresh, misuse, want);
}

static void check_alternative_accessors(struct GC_context *cx)
{
	static const struct {
		void (*misuse)(struct GC_context *);
		const char *function;
	} misuses[] = {
		{ set_rect_h_of_circle, "Shape_set_Rect_h" },
		{ get_rect_h_of_circle, "Shape_get_Rect_h" },
		{ get_circle_r_of_rect, "Shape_get_Circle_r" },
		{ set_pair_name_of_leaf, "Node_set_Pair_name" },
		{ get_leaf_next_of_pair, "Node_get_Leaf_next" },
		{ set_pair_cb_of_leaf, "Node_set_Pair_cb" },
		{ get_b_n_of_a, "Item_get_B_n" },
	};
	union Shape *rect = Shape_new_Rect(cx), *circle = Shape_new_Circle(cx);
	union Node *leaf = Node_new_Leaf(cx);
	union Item *b = Item_new_B(cx);
	unsigned k;

	for (k = 0; k < sizeof misuses / sizeof misuses[0]; k++)
		CHECK(stops_naming(misuses[k].misuse, misuses[k].function));

	/* On their own alternative the same accessors work. */
	Shape_set_Rect_w(cx, rect, -5);
	Shape_set_Rect_h(cx, rect, 6);
	Shape_set_Circle_r(cx, circle, 7);
	CHECK(Shape_get_Rect_w(cx, rect) == -5 && Shape_get_Rect_h(cx, rect) == 6);
	CHECK(Shape_get_Circle_r(cx, circle) == 7);
	Node_set_Leaf_cb(cx, leaf, node_cb);
	Node_set_Leaf_next(cx, leaf, leaf);
	CHECK(Node_get_Leaf_cb(cx, leaf) == node_cb && Node_get_Leaf_next(cx, leaf) == leaf);
	Item_set_B_n(cx, b, -128);
	CHECK(Item_get_B_n(cx, b) == -128);
}

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	check_integers(cx);
	check_collected(cx);
	check_alternative_accessors(cx);
	if (failures == 0)
		printf("container user: all checks passed\n");
	return failures == 0 ? 0 : 1;
}
