/* isequal on values nested a million levels deep through fields and a
 * hundred thousand through lists (and a mix), on the main thread's stack
 * and at a tenth of that in a thread of 256 KiB of stack; values that hold
 * themselves, which stop the comparison with its name; and the methods that
 * only read on NULL, which take it for the empty container or string (the
 * methods that stop on NULL are in misuse_user.c). */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>

#include "GCfunc.h"
#include "Bin.h"
#include "Wrap.h"
#include "Wraps.h"
#include "Ints.h"
#include "Names.h"

#include "check.h"
#include "stops.h"

/* ---- Deep values ---------------------------------------------------------- */

/* A chain of `depth` nodes, each taking the one before as its first field. */
static union Bin *left_chain(struct GC_context *cx, long depth, long bottom)
{
	union Bin *b = Bin_newset_leaf(cx, bottom);
	long i;
	for (i = 0; i < depth; i++)
		b = Bin_newset_bin(cx, b, Bin_newset_leaf(cx, i));
	return b;
}

/* `depth` levels of "w [...]", every `mix`-th of them "f ... i" instead
 * (mix 0: lists only). */
static union Wrap *wrap_chain(struct GC_context *cx, long depth, long mix, int bottom)
{
	union Wrap *w = bottom ? Wrap_newset_f(cx, Wrap_new_end(cx), 7) : Wrap_new_end(cx);
	long i;
	for (i = 0; i < depth; i++) {
		if (mix != 0 && i % mix == 0) {
			w = Wrap_newset_f(cx, w, i);
		} else {
			struct Wraps *ws = Wraps_new(cx);
			Wraps_add(cx, ws, w);
			w = Wrap_newset_w(cx, ws);
		}
	}
	return w;
}

struct deep {
	long fields, lists;
	int equal_fields, differ_fields, equal_lists, differ_lists, equal_mix, differ_mix;
};

static void *compare_deep(void *arg)
{
	struct deep *d = arg;
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Bin *a = left_chain(cx, d->fields, 1), *b = left_chain(cx, d->fields, 1);
	union Bin *c = left_chain(cx, d->fields, 2);
	d->equal_fields = Bin_isequal(cx, a, b);
	d->differ_fields = Bin_isequal(cx, a, c);
	d->equal_lists = Wrap_isequal(cx, wrap_chain(cx, d->lists, 0, 0), wrap_chain(cx, d->lists, 0, 0));
	d->differ_lists = Wrap_isequal(cx, wrap_chain(cx, d->lists, 0, 0), wrap_chain(cx, d->lists, 0, 1));
	d->equal_mix = Wrap_isequal(cx, wrap_chain(cx, d->lists, 3, 0), wrap_chain(cx, d->lists, 3, 0));
	d->differ_mix = Wrap_isequal(cx, wrap_chain(cx, d->lists, 3, 1), wrap_chain(cx, d->lists, 3, 0));
	return NULL;
}

static void check_deep(const struct deep *d)
{
	CHECK_EQ(d->equal_fields, 1);
	CHECK_EQ(d->differ_fields, 0);
	CHECK_EQ(d->equal_lists, 1);
	CHECK_EQ(d->differ_lists, 0);
	CHECK_EQ(d->equal_mix, 1);
	CHECK_EQ(d->differ_mix, 0);
}

static void check_deep_values(void)
{
	struct deep main_thread = {1000000, 100000, -1, -1, -1, -1, -1, -1};
	struct deep small_stack = {100000, 10000, -1, -1, -1, -1, -1, -1};
	pthread_attr_t attr;
	pthread_t thread;

	compare_deep(&main_thread);
	check_deep(&main_thread);

	CHECK_EQ(pthread_attr_init(&attr), 0);
	CHECK_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
	CHECK_EQ(pthread_create(&thread, &attr, compare_deep, &small_stack), 0);
	CHECK_EQ(pthread_join(thread, NULL), 0);
	check_deep(&small_stack);
}

/* A new context for a child process (GC_CONTEXT_NEW is a macro). */
static struct GC_context *fresh(void)
{
	return GC_CONTEXT_NEW();
}

/* ---- Values that hold themselves ------------------------------------------ */

static union Bin *holding_itself(struct GC_context *cx)
{
	union Bin *b = Bin_newset_bin(cx, Bin_newset_leaf(cx, 1), Bin_newset_leaf(cx, 2));
	Bin_set_bin_m1(cx, b, b);
	return b;
}

/* w [w [...]] whose inner list holds the outer value. */
static union Wrap *holding_itself_through_lists(struct GC_context *cx)
{
	struct Wraps *outer = Wraps_new(cx), *inner = Wraps_new(cx);
	union Wrap *w = Wrap_newset_w(cx, outer);
	Wraps_add(cx, outer, Wrap_new_end(cx));
	Wraps_add(cx, outer, Wrap_newset_w(cx, inner));
	Wraps_add(cx, inner, w);
	return w;
}

static void compare_bins_holding_themselves(struct GC_context *cx)
{
	(void)Bin_isequal(cx, holding_itself(cx), holding_itself(cx));
}
static void compare_wraps_holding_themselves(struct GC_context *cx)
{
	(void)Wrap_isequal(cx, holding_itself_through_lists(cx), holding_itself_through_lists(cx));
}
static void compare_lists_holding_themselves(struct GC_context *cx)
{
	struct Wraps *a = Wraps_new(cx), *b = Wraps_new(cx);
	Wraps_add(cx, a, holding_itself_through_lists(cx));
	Wraps_add(cx, b, holding_itself_through_lists(cx));
	(void)Wraps_isequal(cx, a, b);
}

static void check_values_holding_themselves(struct GC_context *cx)
{
	union Bin *b = holding_itself(cx);
	union Wrap *w = holding_itself_through_lists(cx);
	CHECK(stops_saying(fresh, compare_bins_holding_themselves, "Bin_isequal: the value holds itself\n"));
	CHECK(stops_saying(fresh, compare_wraps_holding_themselves, "Wrap_isequal: the value holds itself\n"));
	CHECK(stops_saying(fresh, compare_lists_holding_themselves, "Wraps_isequal: the value holds itself\n"));
	/* The same object is equal to itself without a walk. */
	CHECK_EQ(Bin_isequal(cx, b, b), 1);
	CHECK_EQ(Wrap_isequal(cx, w, w), 1);
	/* A tree beside a value that holds itself ends where they differ. */
	CHECK_EQ(Bin_isequal(cx, left_chain(cx, 3, 1), b), 0);
	CHECK_EQ(Bin_isequal(cx, b, left_chain(cx, 3, 1)), 0);
}

/* ---- NULL ------------------------------------------------------------------ */

static int calls;
static void count_int(struct GC_context *cx, long v)
{
	(void)cx;
	(void)v;
	calls++;
}
static void count_string(struct GC_context *cx, struct QLstring *s)
{
	(void)cx;
	(void)s;
	calls++;
}

/* What only reads takes NULL for the empty container or string. */
static void check_null_reads(struct GC_context *cx)
{
	struct Ints *ints = Ints_new(cx), *empty = Ints_new(cx);
	struct Names *names = Names_new(cx);
	struct QLstring *s = QLstring_new_from_cstring(cx, "ab");
	char buf[8] = "xyz";
	union Wrap *unset = Wrap_new_w(cx), *set = Wrap_newset_w(cx, Wraps_new(cx));

	Ints_add(cx, ints, 5);
	Names_add(cx, names, s);
	CHECK_EQ(Ints_length(cx, NULL), 0);
	CHECK_EQ(Names_length(cx, NULL), 0);
	CHECK_EQ(Ints_get(cx, NULL, 0), 0);
	CHECK_EQ(Ints_get(cx, NULL, -1), 0);
	CHECK(Names_get(cx, NULL, 0) == NULL);
	calls = 0;
	Ints_foreach(cx, NULL, count_int);
	Names_foreach(cx, NULL, count_string);
	CHECK_EQ(calls, 0);
	Ints_addlist(cx, ints, NULL);
	CHECK_EQ(Ints_length(cx, ints), 1);

	CHECK_EQ(Ints_isequal(cx, NULL, NULL), 1);
	CHECK_EQ(Ints_isequal(cx, NULL, empty), 1);
	CHECK_EQ(Ints_isequal(cx, empty, NULL), 1);
	CHECK_EQ(Ints_isequal(cx, NULL, ints), 0);
	CHECK_EQ(Names_isequal(cx, names, NULL), 0);
	CHECK_EQ(Wrap_isequal(cx, unset, set), 1);
	CHECK_EQ(Bin_isequal(cx, NULL, NULL), 1);
	CHECK_EQ(Bin_isequal(cx, NULL, Bin_new_leaf(cx)), 0);
	CHECK_EQ(Bin_isequal(cx, Bin_new_bin(cx), Bin_new_bin(cx)), 1);
	CHECK_EQ(Bin_isequal(cx, Bin_new_bin(cx), Bin_newset_bin(cx, Bin_new_leaf(cx), NULL)), 0);

	CHECK_EQ(QLstring_length(cx, NULL), 0);
	CHECK_EQ(QLstring_to_cstring(cx, NULL, buf, sizeof buf), 0);
	CHECK_EQ(buf[0], '\0');
	CHECK_EQ(QLstring_to_chararray(cx, NULL, buf, sizeof buf), 0);
	CHECK_EQ(QLstring_length(cx, QLstring_clone(cx, NULL)), 0);
	CHECK_EQ(QLstring_isequal(cx, NULL, QLstring_new(cx)), 1);
	CHECK_EQ(QLstring_write(cx, NULL, 0, 1, 10), 0);
	CHECK(QLstring_add_QLstring(cx, s, NULL) == s);
	CHECK_EQ(QLstring_length(cx, s), 2);
}

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	check_null_reads(cx);
	check_values_holding_themselves(cx);
	check_deep_values();
	return check_finish("deep and null");
}
