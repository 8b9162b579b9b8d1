/* The methods that only read, on NULL: they take it for the empty container
 * or string (the methods that stop on NULL are in misuse_user.c; deep values
 * and values that hold themselves are in tests/emitters/walks). */
#include <stdio.h>

#include "GCfunc.h"
#include "Bin.h"
#include "Wrap.h"
#include "Wraps.h"
#include "Ints.h"
#include "Names.h"

#include "check.h"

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
	return check_finish("null reads");
}
