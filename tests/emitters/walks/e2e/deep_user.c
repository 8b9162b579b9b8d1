/*
 * The methods that walk a value, on values nested far deeper than the C
 * stack could recurse: one table of method x shape x depth x stack.
 *
 *   methods  show (its text against one built by a loop), read (the text
 *            back, shown again to the same text), the TLV codec (encoded,
 *            decoded back with the bounded decoder's default limit, the
 *            same by a loop of this program, encoded again to the same
 *            bytes) and isequal (equal copies, a copy that differs at its
 *            bottom, a chain one level deeper);
 *   shapes   chains through the first field (Bin, left-nested), through
 *            the second (right-nested), through lists (Wrap in Wraps) and
 *            through both with flat fields, a string and a postfix around
 *            the nested ones (Mix);
 *   depths   1,000,000 through fields and 100,000 through lists on the
 *            main thread, a tenth of that on a thread with a 256 KiB stack,
 *            and the depths around 64 levels where the decoders' plain
 *            calls and isequal's direct calls hand a value over to their
 *            walks (there a record damaged at its bottom is refused whole).
 *
 * Beside the table: hostile bytes nested 1,000,000 deep cost the decoder
 * memory in proportion to their size; values that hold themselves stop
 * show, tlvencode and isequal with a message naming them (in a child
 * process); NULL prints as the empty container and the word NULL.
 *
 * The first argument divides the depths (sanitized and weak builds run at
 * a tenth). Prints "deep user: all checks passed" and returns 0 when every
 * check holds; otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include "GCfunc.h"
#include "Bin.h"
#include "Mix.h"
#include "Mixes.h"
#include "QLstring.h"
#include "Wrap.h"
#include "Wraps.h"
#include "check.h"
#include "text_buffer.h"
#include "stops.h"

/* ---- the shapes ------------------------------------------------------------ */

enum shape { LEFT, RIGHT, LISTS, MIXED };
#define SHAPES 4
static const char *const shape_name[SHAPES] = {"fields (left)", "fields (right)", "lists", "fields and lists"};

/* Level k of a Mix chain (1 innermost): a cell, or an "m" that holds the
 * level below in its list or in its field. */
enum mix_level { CELL, IN_LIST, IN_FIELD };
static enum mix_level mix_level(long k)
{
	return k % 3 == 0 ? CELL : k % 3 == 1 ? IN_LIST : IN_FIELD;
}

/* The value of a chain `depth` levels above its bottom; a bottom of 1
 * differs from the bottom of 0 (another leaf, "f end 7", "cell stop"). */
static void *build(struct GC_context *cx, enum shape s, long depth, int bottom)
{
	struct QLstring *mix = QLstring_new_from_cstring(cx, "mix");
	void *v;
	long k;
	if (s == LEFT || s == RIGHT)
		v = Bin_newset_leaf(cx, bottom);
	else if (s == LISTS)
		v = bottom ? Wrap_newset_f(cx, Wrap_new_end(cx), 7) : Wrap_new_end(cx);
	else
		v = bottom ? Mix_newset_cell(cx, Mix_new_stop(cx)) : Mix_new_stop(cx);
	for (k = 1; k <= depth; k++) {
		if (s == LEFT) {
			v = Bin_newset_bin(cx, v, Bin_newset_leaf(cx, k));
		} else if (s == RIGHT) {
			v = Bin_newset_bin(cx, Bin_newset_leaf(cx, k), v);
		} else if (s == LISTS) {
			struct Wraps *l = Wraps_new(cx);
			Wraps_add(cx, l, v);
			v = Wrap_newset_w(cx, l);
		} else if (mix_level(k) == CELL) {
			v = Mix_newset_cell(cx, v);
		} else {
			struct Mixes *l = Mixes_new(cx);
			if (mix_level(k) == IN_LIST)
				Mixes_add(cx, l, v);
			v = Mix_newset_m(cx, (short)(k % 1000), l, mix, mix_level(k) == IN_LIST ? NULL : v,
			                 (unsigned char)(k % 200));
		}
	}
	return v;
}

/* The text of level k is prefix(k) <the level below> suffix(k). */
static void piece(enum shape s, long k, int suffix, char *out)
{
	switch (s) {
	case LEFT:
		sprintf(out, suffix ? " leaf %ld  " : "bin ", k);
		break;
	case RIGHT:
		sprintf(out, suffix ? " " : "bin leaf %ld  ", k);
		break;
	case LISTS:
		strcpy(out, suffix ? "] " : "w [");
		break;
	case MIXED:
		if (mix_level(k) == CELL)
			strcpy(out, suffix ? " " : "cell ");
		else if (suffix)
			sprintf(out, mix_level(k) == IN_LIST ? "]  \"mix\" NULL  %ld!" : " %ld!", k % 200);
		else
			sprintf(out, mix_level(k) == IN_LIST ? "m %ld [" : "m %ld []  \"mix\" ", k % 1000);
		break;
	}
}

/* What show prints for build(s, depth, 0). */
static char *expected_text(enum shape s, long depth)
{
	struct text t = {NULL, 0, 0};
	char buf[64];
	long k;
	put(&t, "");
	for (k = depth; k >= 1; k--) {
		piece(s, k, 0, buf);
		put(&t, buf);
	}
	put(&t, s == LISTS ? "end " : s == MIXED ? "stop " : "leaf 0 ");
	for (k = 1; k <= depth; k++) {
		piece(s, k, 1, buf);
		put(&t, buf);
	}
	return t.s;
}

/* ---- each method, whatever the shape ----------------------------------------- */

static struct QLstring *show(struct GC_context *cx, enum shape s, void *v)
{
	struct QLstring *text;
	if (s == LEFT || s == RIGHT)
		return Bin_show(cx, v);
	if (s == LISTS)
		return Wrap_show(cx, v);
	text = QLstring_new(cx);
	(void)Mix_show_append(cx, text, v);
	return text;
}

static const char *read_text(struct GC_context *cx, enum shape s, const char *text, void **back)
{
	union Bin *b = NULL;
	union Wrap *w = NULL;
	union Mix *m = NULL;
	const char *failed;
	if (s == LEFT || s == RIGHT) {
		failed = Bin_read(cx, text, &b, NULL);
		*back = b;
	} else if (s == LISTS) {
		failed = Wrap_read(cx, text, &w, NULL);
		*back = w;
	} else {
		failed = Mix_read(cx, text, &m, NULL);
		*back = m;
	}
	return failed;
}

static struct QLstring *encode(struct GC_context *cx, enum shape s, void *v, unsigned int *n)
{
	if (s == LEFT || s == RIGHT)
		return Bin_tlvencode(cx, v, n);
	if (s == LISTS)
		return Wrap_tlvencode(cx, v, n);
	return Mix_tlvencode(cx, v, n);
}

static unsigned int decode(struct GC_context *cx, enum shape s, const char *bytes, unsigned long n, void **back)
{
	union Bin *b = NULL;
	union Wrap *w = NULL;
	union Mix *m = NULL;
	unsigned int used;
	if (s == LEFT || s == RIGHT) {
		used = Bin_tlvdecode_bounded(cx, bytes, n, &b);
		*back = b;
	} else if (s == LISTS) {
		used = Wrap_tlvdecode_bounded(cx, bytes, n, &w);
		*back = w;
	} else {
		used = Mix_tlvdecode_bounded(cx, bytes, n, &m);
		*back = m;
	}
	return used;
}

static int isequal(struct GC_context *cx, enum shape s, void *a, void *b)
{
	if (s == LEFT || s == RIGHT)
		return Bin_isequal(cx, a, b);
	if (s == LISTS)
		return Wrap_isequal(cx, a, b);
	return Mix_isequal(cx, a, b);
}

/* Whether two chains are the same, by a loop of this program rather than
 * by isequal: level by level, following the nested value. */
static int same(struct GC_context *cx, enum shape s, void *x, void *y)
{
	for (;;) {
		if (x == NULL || y == NULL)
			return x == y;
		if (s == LEFT || s == RIGHT) {
			union Bin *a = x, *b = y, *leaf_a, *leaf_b;
			if (Bin_gettag(cx, a) != Bin_gettag(cx, b))
				return 0;
			if (Bin_gettag(cx, a) == leaf)
				return Bin_get_leaf_m1(cx, a) == Bin_get_leaf_m1(cx, b);
			leaf_a = s == LEFT ? Bin_get_bin_m2(cx, a) : Bin_get_bin_m1(cx, a);
			leaf_b = s == LEFT ? Bin_get_bin_m2(cx, b) : Bin_get_bin_m1(cx, b);
			if (Bin_get_leaf_m1(cx, leaf_a) != Bin_get_leaf_m1(cx, leaf_b))
				return 0;
			x = s == LEFT ? Bin_get_bin_m1(cx, a) : Bin_get_bin_m2(cx, a);
			y = s == LEFT ? Bin_get_bin_m1(cx, b) : Bin_get_bin_m2(cx, b);
		} else if (s == LISTS) {
			union Wrap *a = x, *b = y;
			if (Wrap_gettag(cx, a) != Wrap_gettag(cx, b))
				return 0;
			if (Wrap_gettag(cx, a) == end)
				return 1;
			if (Wraps_length(cx, Wrap_get_w_m1(cx, a)) != 1 || Wraps_length(cx, Wrap_get_w_m1(cx, b)) != 1)
				return 0;
			x = Wraps_get(cx, Wrap_get_w_m1(cx, a), 0);
			y = Wraps_get(cx, Wrap_get_w_m1(cx, b), 0);
		} else {
			union Mix *a = x, *b = y;
			char sa[4], sb[4];
			if (Mix_gettag(cx, a) != Mix_gettag(cx, b))
				return 0;
			if (Mix_gettag(cx, a) == stop)
				return 1;
			if (Mix_gettag(cx, a) == cell) {
				x = Mix_get_cell_m1(cx, a);
				y = Mix_get_cell_m1(cx, b);
				continue;
			}
			if (Mix_get_m_m1(cx, a) != Mix_get_m_m1(cx, b) || Mix_get_m_m5(cx, a) != Mix_get_m_m5(cx, b) ||
			    QLstring_length(cx, Mix_get_m_m3(cx, a)) != 3 || QLstring_length(cx, Mix_get_m_m3(cx, b)) != 3 ||
			    Mixes_length(cx, Mix_get_m_m2(cx, a)) != Mixes_length(cx, Mix_get_m_m2(cx, b)))
				return 0;
			QLstring_to_chararray(cx, Mix_get_m_m3(cx, a), sa, 3);
			QLstring_to_chararray(cx, Mix_get_m_m3(cx, b), sb, 3);
			if (memcmp(sa, sb, 3) != 0)
				return 0;
			if (Mixes_length(cx, Mix_get_m_m2(cx, a)) == 1) {
				if (Mix_get_m_m4(cx, a) != NULL || Mix_get_m_m4(cx, b) != NULL)
					return 0;
				x = Mixes_get(cx, Mix_get_m_m2(cx, a), 0);
				y = Mixes_get(cx, Mix_get_m_m2(cx, b), 0);
			} else {
				x = Mix_get_m_m4(cx, a);
				y = Mix_get_m_m4(cx, b);
			}
		}
	}
}

static char *bytes_of(struct GC_context *cx, struct QLstring *s, unsigned int n)
{
	char *b = malloc((size_t)n + 8);
	if (b == NULL)
		abort();
	QLstring_to_chararray(cx, s, b, n);
	return b;
}

static void put_word(unsigned char *at, unsigned long v)
{
	at[0] = (unsigned char)(v >> 24);
	at[1] = (unsigned char)(v >> 16);
	at[2] = (unsigned char)(v >> 8);
	at[3] = (unsigned char)v;
}

/* ---- the checks of one row ------------------------------------------------------- */

static int check_show(struct GC_context *cx, enum shape s, long depth)
{
	char *want = expected_text(s, depth), *got;
	struct QLstring *text = show(cx, s, build(cx, s, depth, 0));
	size_t len = strlen(want);
	int ok = (size_t)QLstring_length(cx, text) == len;
	if (ok) {
		got = malloc(len + 2);
		if (got == NULL)
			abort();
		ok = QLstring_to_cstring(cx, text, got, (SSIZE_T)len + 2) == (SSIZE_T)len && memcmp(got, want, len) == 0;
		free(got);
	}
	free(want);
	return ok;
}

static int check_read(struct GC_context *cx, enum shape s, long depth)
{
	char *want = expected_text(s, depth), *again;
	size_t len = strlen(want);
	void *back = NULL;
	int ok = read_text(cx, s, want, &back) == NULL && back != NULL;
	if (ok) {
		struct QLstring *text = show(cx, s, back);
		again = malloc(len + 2);
		if (again == NULL)
			abort();
		ok = QLstring_to_cstring(cx, text, again, (SSIZE_T)len + 2) == (SSIZE_T)len &&
		     memcmp(again, want, len) == 0;
		free(again);
	}
	free(want);
	return ok;
}

/* At the depths where the decoders hand over to their walk, also a left
 * chain whose bottom leaf's length word is damaged is refused whole. */
static int check_codec(struct GC_context *cx, enum shape s, long depth, int damage)
{
	void *value = build(cx, s, depth, 0), *back = NULL;
	unsigned int n = 0, m = 0;
	struct QLstring *record = encode(cx, s, value, &n);
	char *bytes = bytes_of(cx, record, n), *again;
	int ok = decode(cx, s, bytes, n, &back) == n && same(cx, s, value, back);
	record = encode(cx, s, back, &m);
	again = bytes_of(cx, record, m);
	ok = ok && m == n && memcmp(bytes, again, n) == 0;
	if (damage && s == LEFT && n >= 8 * (unsigned long)depth + 8) {
		put_word((unsigned char *)bytes + 8 * depth + 4, 7); /* the bottom leaf's length word */
		ok = ok && decode(cx, s, bytes, n, &back) == 0 && back == NULL;
	}
	free(again);
	free(bytes);
	return ok;
}

static int check_isequal(struct GC_context *cx, enum shape s, long depth)
{
	void *a = build(cx, s, depth, 0), *b = build(cx, s, depth, 0), *bottom = build(cx, s, depth, 1);
	void *deeper = build(cx, s, depth + 1, 0);
	return isequal(cx, s, a, b) == 1 && isequal(cx, s, a, bottom) == 0 && isequal(cx, s, bottom, a) == 0 &&
	       isequal(cx, s, a, deeper) == 0 && isequal(cx, s, deeper, a) == 0;
}

/* ---- the table --------------------------------------------------------------------- */

enum method { SHOW, READ, CODEC, ISEQUAL };
#define METHODS 4
static const char *const method_name[METHODS] = {"show", "read", "tlv codec", "isequal"};

/* The depths of one run of the table: through fields and through lists,
 * and the stack the run takes (0: the main thread's). */
struct run {
	const char *name;
	long fields, lists;
	size_t stack;
	int handover; /* only the codec and isequal, with the damaged record */
	int failed;
};

static void *run_table(void *arg)
{
	struct run *r = arg;
	struct GC_context *cx = GC_CONTEXT_NEW();
	int m, s;
	r->failed = 0;
	for (m = 0; m < METHODS; m++) {
		if (r->handover && (m == SHOW || m == READ))
			continue;
		for (s = 0; s < SHAPES; s++) {
			long depth = s == LISTS || s == MIXED ? r->lists : r->fields;
			int ok = m == SHOW    ? check_show(cx, (enum shape)s, depth)
			         : m == READ  ? check_read(cx, (enum shape)s, depth)
			         : m == CODEC ? check_codec(cx, (enum shape)s, depth, r->handover)
			                      : check_isequal(cx, (enum shape)s, depth);
			if (!ok) {
				fprintf(stderr, "%s of %s, %ld deep (%s): check failed\n", method_name[m], shape_name[s], depth,
				        r->name);
				r->failed++;
			}
			GC_do_minor(cx); /* nothing is kept: the next row starts afresh */
		}
	}
	return NULL;
}

static void run_on_its_stack(struct run *r)
{
	pthread_attr_t attr;
	pthread_t thread;
	r->failed = -1;
	if (r->stack == 0) {
		run_table(r);
	} else {
		CHECK_EQ(pthread_attr_init(&attr), 0);
		CHECK_EQ(pthread_attr_setstacksize(&attr, r->stack), 0);
		CHECK_EQ(pthread_create(&thread, &attr, run_table, r), 0);
		CHECK_EQ(pthread_join(thread, NULL), 0);
		pthread_attr_destroy(&attr);
	}
	CHECK_EQ(r->failed, 0);
}

/* ---- hostile bytes ------------------------------------------------------------------ */

static long max_rss_kb(void)
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	return u.ru_maxrss;
}

/* `levels` "bin" headers, each claiming the rest of the buffer, over a leaf
 * cut short: the decoder goes all the way down before it refuses, and its
 * memory stays within a fixed multiple of the size. */
static void hostile_depth(unsigned long levels)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	unsigned long size = 8 * levels + 10, i;
	unsigned char *b = calloc(size, 1);
	union Bin *back = NULL;
	long before;
	if (b == NULL)
		abort();
	for (i = 0; i < levels; i++) {
		put_word(b + 8 * i, 2);
		put_word(b + 8 * i + 4, size - 8 * i);
	}
	put_word(b + 8 * levels, 1);
	put_word(b + 8 * levels + 4, 12);
	before = max_rss_kb();
	CHECK(Bin_tlvdecode_bounded(cx, (const char *)b, size, &back) == 0);
	CHECK(back == NULL);
	/* a frame and an object of a few words for every 8 bytes */
	if (max_rss_kb() - before > (long)(size / 1024) * 24) {
		fprintf(stderr, "hostile %lu deep: %ld KB more for %lu KB\n", levels, max_rss_kb() - before, size / 1024);
		failures++;
	}
	free(b);
}

/* ---- values that hold themselves ------------------------------------------------------ */

/* A new context for a child process (GC_CONTEXT_NEW is a macro). */
static struct GC_context *fresh(void)
{
	return GC_CONTEXT_NEW();
}

/* A Bin whose chain of `below` levels comes back to it at its bottom. */
static union Bin *bin_holding_itself(struct GC_context *cx, long below)
{
	union Bin *b = Bin_newset_bin(cx, Bin_newset_leaf(cx, 1), Bin_newset_leaf(cx, 2)), *bottom;
	long k;
	if (below == 0) {
		Bin_set_bin_m1(cx, b, b);
		return b;
	}
	Bin_set_bin_m1(cx, b, build(cx, LEFT, below, 0));
	for (bottom = Bin_get_bin_m1(cx, b), k = 1; k < below; k++)
		bottom = Bin_get_bin_m1(cx, bottom);
	Bin_set_bin_m1(cx, bottom, b);
	return b;
}

/* w [end w [...]] whose inner list holds the outer value. */
static union Wrap *wrap_holding_itself(struct GC_context *cx)
{
	struct Wraps *outer = Wraps_new(cx), *inner = Wraps_new(cx);
	union Wrap *w = Wrap_newset_w(cx, outer);
	Wraps_add(cx, outer, Wrap_new_end(cx));
	Wraps_add(cx, outer, Wrap_newset_w(cx, inner));
	Wraps_add(cx, inner, w);
	return w;
}

static void show_bin(struct GC_context *cx)
{
	(void)Bin_show(cx, bin_holding_itself(cx, 1));
}
static void show_list(struct GC_context *cx)
{
	(void)Wraps_show_append(cx, QLstring_new(cx), Wrap_get_w_m1(cx, wrap_holding_itself(cx)));
}
static void encode_bin(struct GC_context *cx)
{
	unsigned int n;
	(void)Bin_tlvencode(cx, bin_holding_itself(cx, 100), &n);
}
static void encode_list(struct GC_context *cx)
{
	unsigned int n;
	(void)Wraps_tlvencode_append(cx, QLstring_new(cx), Wrap_get_w_m1(cx, wrap_holding_itself(cx)), &n);
}
static void compare_bins(struct GC_context *cx)
{
	(void)Bin_isequal(cx, bin_holding_itself(cx, 0), bin_holding_itself(cx, 0));
}
static void compare_wraps(struct GC_context *cx)
{
	(void)Wrap_isequal(cx, wrap_holding_itself(cx), wrap_holding_itself(cx));
}
static void compare_lists(struct GC_context *cx)
{
	struct Wraps *a = Wraps_new(cx), *b = Wraps_new(cx);
	Wraps_add(cx, a, wrap_holding_itself(cx));
	Wraps_add(cx, b, wrap_holding_itself(cx));
	(void)Wraps_isequal(cx, a, b);
}

static const struct {
	void (*walk)(struct GC_context *);
	const char *message;
} holding_themselves[] = {
    {show_bin, "Bin_show: the value holds itself\n"},
    {show_list, "Wraps_show_append: the value holds itself\n"},
    {encode_bin, "Bin_tlvencode: the value holds itself\n"},
    {encode_list, "Wraps_tlvencode_append: the value holds itself\n"},
    {compare_bins, "Bin_isequal: the value holds itself\n"},
    {compare_wraps, "Wrap_isequal: the value holds itself\n"},
    {compare_lists, "Wraps_isequal: the value holds itself\n"},
};

static void check_values_holding_themselves(struct GC_context *cx)
{
	union Bin *b = bin_holding_itself(cx, 0);
	union Wrap *w = wrap_holding_itself(cx);
	size_t i;
	for (i = 0; i < sizeof holding_themselves / sizeof holding_themselves[0]; i++)
		CHECK(stops_saying(fresh, holding_themselves[i].walk, holding_themselves[i].message));
	/* The same object is equal to itself without a walk. */
	CHECK_EQ(Bin_isequal(cx, b, b), 1);
	CHECK_EQ(Wrap_isequal(cx, w, w), 1);
	/* A tree beside a value that holds itself ends where they differ. */
	CHECK_EQ(Bin_isequal(cx, build(cx, LEFT, 3, 1), b), 0);
	CHECK_EQ(Bin_isequal(cx, b, build(cx, LEFT, 3, 1)), 0);
}

/* ---- NULL ---------------------------------------------------------------------------- */

static void check_shown(struct GC_context *cx, struct QLstring *text, const char *want)
{
	char buf[64];
	QLstring_to_cstring(cx, text, buf, sizeof buf);
	if (strcmp(buf, want) != 0) {
		fprintf(stderr, "printed \"%s\", not \"%s\"\n", buf, want);
		failures++;
	}
}

int main(int argc, char **argv)
{
	long divide = argc > 1 ? atol(argv[1]) : 1;
	struct run runs[] = {
	    {"main thread", 1000000 / divide, 100000 / divide, 0, 0, 0},
	    {"256 KiB stack", 100000 / divide, 10000 / divide, 256 * 1024, 0, 0},
	};
	static const long handover[] = {1, 61, 62, 63, 64, 65, 126, 127, 128, 129, 192};
	struct GC_context *cx = GC_CONTEXT_NEW();
	size_t i;

	check_shown(cx, Wraps_show(cx, NULL), "[]");
	check_shown(cx, Bin_show(cx, NULL), "NULL ");
	check_shown(cx, Bin_show(cx, Bin_new_bin(cx)), "bin NULL  NULL  ");
	check_shown(cx, Mix_show(cx, Mix_new_m(cx)), "m 0 []  \"\" NULL  0!");

	for (i = 0; i < sizeof runs / sizeof runs[0]; i++)
		run_on_its_stack(&runs[i]);
	for (i = 0; i < sizeof handover / sizeof handover[0]; i++) {
		char name[32];
		struct run r = {name, handover[i], handover[i], 0, 1, 0};
		sprintf(name, "hand-over at %ld", handover[i]);
		run_on_its_stack(&r);
	}
	hostile_depth(1000000 / (unsigned long)divide);
	check_values_holding_themselves(cx);
	return check_finish("deep user");
}
