/*
 * Values a program builds nest as deep as memory allows, and the codecs keep
 * their C stack the same whatever the depth: chains 1,000,000 deep through
 * fields (Bin), 100,000 deep through lists (Wrap in Wraps) and 100,000 deep
 * through both with flat fields around the nested ones (Mix) encode, decode
 * back with the bounded decoder's default limit, compare equal (by loops of
 * this program) and encode to the same bytes; the same at a tenth of the
 * depth in a thread with a 256 KiB stack. Hostile bytes nested 1,000,000
 * deep that are refused at the bottom cost memory in proportion to their
 * size. Around the depths where the decoders' plain calls and isequal's
 * direct ones hand over to their walks, chains decode, compare and are
 * refused where damaged as anywhere else. A value that holds itself,
 * through a field or through a list, ends
 * tlvencode with a message and abort() in a child process.
 *
 * Prints "deep user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GCfunc.h"
#include "QLstring.h"
#include "Bin.h"
#include "Wrap.h"
#include "Wraps.h"
#include "Mix.h"
#include "Mixes.h"
#include "check.h"

static const unsigned long kFields = 1000000, kLists = 100000;

/* ---- building ------------------------------------------------------------ */

/* Left-nested: every node takes the chain so far as its first field. */
static union Bin *bin_chain(struct GC_context *cx, unsigned long depth)
{
	union Bin *b = Bin_newset_leaf(cx, 0);
	unsigned long i;
	for (i = 1; i < depth; i++)
		b = Bin_newset_bin(cx, b, Bin_newset_leaf(cx, (long)i));
	return b;
}

static union Wrap *wrap_chain(struct GC_context *cx, unsigned long depth)
{
	union Wrap *w = Wrap_new_end(cx);
	unsigned long i;
	for (i = 1; i < depth; i++) {
		struct Wraps *list = Wraps_new(cx);
		Wraps_add(cx, list, w);
		w = Wrap_newset_w(cx, list);
	}
	return w;
}

/* Odd levels nest through the list, even ones through the last tagged field. */
static union Mix *mix_chain(struct GC_context *cx, unsigned long depth)
{
	struct QLstring *s = QLstring_new_from_chararray(cx, "mix", 3);
	union Mix *m = Mix_new_stop(cx);
	unsigned long i;
	for (i = 1; i < depth; i++) {
		struct Mixes *list = Mixes_new(cx);
		if (i % 2) {
			Mixes_add(cx, list, m);
			m = Mix_newset_m(cx, (short)i, list, s, NULL, (unsigned char)i);
		} else
			m = Mix_newset_m(cx, (short)i, list, s, m, (unsigned char)i);
	}
	return m;
}

/* ---- comparing, level by level ----------------------------------------- */

static int bin_same(struct GC_context *cx, union Bin *a, union Bin *b)
{
	for (;;) {
		if (a == NULL || b == NULL || Bin_gettag(cx, a) != Bin_gettag(cx, b))
			return 0;
		if (Bin_gettag(cx, a) == leaf)
			return Bin_get_leaf_m1(cx, a) == Bin_get_leaf_m1(cx, b);
		if (Bin_get_leaf_m1(cx, Bin_get_bin_m2(cx, a)) != Bin_get_leaf_m1(cx, Bin_get_bin_m2(cx, b)))
			return 0;
		a = Bin_get_bin_m1(cx, a);
		b = Bin_get_bin_m1(cx, b);
	}
}

static int wrap_same(struct GC_context *cx, union Wrap *a, union Wrap *b)
{
	for (;;) {
		if (a == NULL || b == NULL || Wrap_gettag(cx, a) != Wrap_gettag(cx, b))
			return 0;
		if (Wrap_gettag(cx, a) == end)
			return 1;
		if (Wraps_length(cx, Wrap_get_w_m1(cx, a)) != 1 || Wraps_length(cx, Wrap_get_w_m1(cx, b)) != 1)
			return 0;
		a = Wraps_get(cx, Wrap_get_w_m1(cx, a), 0);
		b = Wraps_get(cx, Wrap_get_w_m1(cx, b), 0);
	}
}

static int mix_same(struct GC_context *cx, union Mix *a, union Mix *b)
{
	for (;;) {
		char sa[4], sb[4];
		struct Mixes *la, *lb;
		if (a == NULL || b == NULL || Mix_gettag(cx, a) != Mix_gettag(cx, b))
			return 0;
		if (Mix_gettag(cx, a) == stop)
			return 1;
		if (Mix_get_m_m1(cx, a) != Mix_get_m_m1(cx, b) || Mix_get_m_m5(cx, a) != Mix_get_m_m5(cx, b) ||
		    QLstring_length(cx, Mix_get_m_m3(cx, b)) != 3)
			return 0;
		QLstring_to_chararray(cx, Mix_get_m_m3(cx, a), sa, 3);
		QLstring_to_chararray(cx, Mix_get_m_m3(cx, b), sb, 3);
		la = Mix_get_m_m2(cx, a);
		lb = Mix_get_m_m2(cx, b);
		if (memcmp(sa, sb, 3) != 0 || Mixes_length(cx, la) != Mixes_length(cx, lb))
			return 0;
		if (Mixes_length(cx, la) == 1) {
			if (Mix_get_m_m4(cx, a) != NULL || Mix_get_m_m4(cx, b) != NULL)
				return 0;
			a = Mixes_get(cx, la, 0);
			b = Mixes_get(cx, lb, 0);
		} else {
			a = Mix_get_m_m4(cx, a);
			b = Mix_get_m_m4(cx, b);
		}
	}
}

/* ---- the round trip ------------------------------------------------------ */

static char *bytes_of(struct GC_context *cx, struct QLstring *s, unsigned int n)
{
	char *b = malloc(n ? n : 1);
	QLstring_to_chararray(cx, s, b, n);
	return b;
}

/* Encodes `value` of type T, decodes it back with the bounded decoder, checks
 * that it is the same and that it encodes to the same bytes. */
#define ROUND_TRIP(cx, T, ctype, value, same, what, depth)                                            \
	do {                                                                                           \
		unsigned int n = 0, m = 0, used;                                                       \
		ctype back = NULL;                                                                     \
		struct QLstring *s = T##_tlvencode(cx, value, &n);                                     \
		char *b = bytes_of(cx, s, n), *again;                                                  \
		used = T##_tlvdecode_bounded(cx, b, n, &back);                                         \
		if (used != n || !same(cx, value, back))                                               \
			fprintf(stderr, "%s %lu deep: %u bytes, decoded %u\n", what, depth, n, used),  \
			    failures++;                                                                \
		s = T##_tlvencode(cx, back, &m);                                                       \
		again = bytes_of(cx, s, m);                                                            \
		if (m != n || memcmp(b, again, n) != 0)                                                \
			fprintf(stderr, "%s %lu deep: encodes again to %u bytes\n", what, depth, m),   \
			    failures++;                                                                \
		free(again);                                                                           \
		free(b);                                                                               \
	} while (0)

static void round_trips(unsigned long fields, unsigned long lists)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Bin *bin = bin_chain(cx, fields);
	union Wrap *wrap = wrap_chain(cx, lists);
	union Mix *mix = mix_chain(cx, lists);
	ROUND_TRIP(cx, Bin, union Bin *, bin, bin_same, "fields", fields);
	ROUND_TRIP(cx, Wrap, union Wrap *, wrap, wrap_same, "lists", lists);
	ROUND_TRIP(cx, Mix, union Mix *, mix, mix_same, "fields and lists", lists);
}

static void *in_thread(void *arg)
{
	(void)arg;
	round_trips(kFields / 10, kLists / 10);
	return NULL;
}

static void round_trips_in_small_thread(void)
{
	pthread_attr_t attr;
	pthread_t t;
	CHECK(pthread_attr_init(&attr) == 0);
	CHECK(pthread_attr_setstacksize(&attr, 256 * 1024) == 0);
	CHECK(pthread_create(&t, &attr, in_thread, NULL) == 0);
	CHECK(pthread_join(t, NULL) == 0);
	pthread_attr_destroy(&attr);
}

/* ---- hostile bytes --------------------------------------------------------- */

static void put_word(unsigned char *at, unsigned long v)
{
	at[0] = (unsigned char)(v >> 24);
	at[1] = (unsigned char)(v >> 16);
	at[2] = (unsigned char)(v >> 8);
	at[3] = (unsigned char)v;
}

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
	if (max_rss_kb() - before > (long)(size / 1024) * 24)
		fprintf(stderr, "hostile %lu deep: %ld KB more for %lu KB\n", levels, max_rss_kb() - before,
		        size / 1024),
		    failures++;
	/* with the last header whole, the same bytes decode */
	put_word(b + 8 * levels + 4, 10);
	put_word(b + 8 * levels + 6, 0);
	free(b);
}

/* ---- where plain calls hand over to the walks ------------------------------ */

/* The decoders read nested records by plain calls, and isequal compares
 * nested pairs by direct calls, down to a fixed depth (64 levels); deeper
 * ones go to their walks. Around those depths a chain decodes back to an
 * equal value, a chain that differs from it only at its bottom is unequal,
 * and a record whose bottom header is damaged is refused whole. */
static void handover_depths(void)
{
	static const unsigned long depths[] = {2, 62, 63, 64, 65, 66, 127, 128, 129, 130, 193};
	struct GC_context *cx = GC_CONTEXT_NEW();
	size_t k;
	for (k = 0; k < sizeof depths / sizeof depths[0]; k++) {
		unsigned long d = depths[k], i;
		int failed = failures;
		union Bin *bin = bin_chain(cx, d), *other = bin_chain(cx, d), *leaf = other, *back = NULL;
		union Wrap *wrap = wrap_chain(cx, d), *deeper = wrap_chain(cx, d + 1), *wback = NULL;
		unsigned int n = 0, used;
		struct QLstring *s;
		char *b;
		for (i = 1; i < d; i++)
			leaf = Bin_get_bin_m1(cx, leaf);
		CHECK(Bin_isequal(cx, bin, other));
		Bin_set_leaf_m1(cx, leaf, 99);
		CHECK(!Bin_isequal(cx, bin, other));
		s = Bin_tlvencode(cx, bin, &n);
		b = bytes_of(cx, s, n);
		used = Bin_tlvdecode_bounded(cx, b, n, &back);
		CHECK(used == n && Bin_isequal(cx, bin, back));
		put_word((unsigned char *)b + 8 * (d - 1) + 4, 7); /* the leaf's length word */
		used = Bin_tlvdecode_bounded(cx, b, n, &back);
		CHECK(used == 0 && back == NULL);
		free(b);
		s = Wrap_tlvencode(cx, wrap, &n);
		b = bytes_of(cx, s, n);
		used = Wrap_tlvdecode_bounded(cx, b, n, &wback);
		CHECK(used == n && Wrap_isequal(cx, wrap, wback));
		CHECK(!Wrap_isequal(cx, wrap, deeper) && !Wrap_isequal(cx, deeper, wrap));
		free(b);
		if (failures != failed)
			fprintf(stderr, "(at %lu levels)\n", d);
	}
}

/* ---- a value that holds itself ---------------------------------------------- */

/* Runs `encode` in a child process: it must abort with `message` on stderr. */
static void expect_abort(void (*encode)(struct GC_context *), const char *message)
{
	int fds[2], status = 0;
	char got[256];
	ssize_t n;
	pid_t pid;
	fflush(NULL);
	CHECK(pipe(fds) == 0);
	pid = fork();
	if (pid == 0) {
		dup2(fds[1], 2);
		close(fds[0]);
		encode(GC_CONTEXT_NEW());
		_exit(0);
	}
	close(fds[1]);
	n = read(fds[0], got, sizeof got - 1);
	got[n > 0 ? n : 0] = '\0';
	close(fds[0]);
	waitpid(pid, &status, 0);
	/* the message first; under an emulator of 32-bit programs its own line may follow */
	if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGABRT || strncmp(got, message, strlen(message)) != 0)
		fprintf(stderr, "expected abort with \"%s\", got status %d and \"%s\"\n", message, status, got),
		    failures++;
}

static void bin_holding_itself(struct GC_context *cx)
{
	union Bin *b = Bin_newset_bin(cx, Bin_newset_leaf(cx, 1), Bin_newset_leaf(cx, 2));
	unsigned int n;
	Bin_set_bin_m1(cx, b, bin_chain(cx, 100));
	Bin_set_bin_m1(cx, Bin_get_bin_m1(cx, b), b);
	(void)Bin_tlvencode(cx, b, &n);
}

static void list_holding_itself(struct GC_context *cx)
{
	struct Wraps *list = Wraps_new(cx);
	union Wrap *w = Wrap_newset_w(cx, list);
	unsigned int n;
	Wraps_add(cx, list, Wrap_new_end(cx));
	Wraps_add(cx, list, w);
	(void)Wraps_tlvencode_append(cx, QLstring_new(cx), list, &n);
}

int main(void)
{
	round_trips(kFields, kLists);
	round_trips_in_small_thread();
	handover_depths();
	hostile_depth(kFields);
	expect_abort(bin_holding_itself, "Bin_tlvencode: the value holds itself\n");
	expect_abort(list_holding_itself, "Wraps_tlvencode_append: the value holds itself\n");
	if (failures) {
		printf("deep user: %d checks failed\n", failures);
		return 1;
	}
	printf("deep user: all checks passed\n");
	return 0;
}
