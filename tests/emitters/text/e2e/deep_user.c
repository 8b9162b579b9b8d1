/*
 * Printing values nested far deeper than the C stack could recurse: chains
 * of fields (left- and right-nested), of lists and of both, on the stack of
 * the main thread and, a tenth as deep, on a thread with a stack of 256 KB.
 * Each printed text is compared with the text built by a loop. A value that
 * holds itself ends the process with a message, in a child process.
 *
 * The first argument divides the depths (a sanitized build runs at a
 * tenth). Prints "deep user: all checks passed" and returns 0 when every
 * check holds; otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "Bin.h"
#include "Mix.h"
#include "Mixes.h"
#include "QLstring.h"
#include "Wrap.h"
#include "Wraps.h"
#include "check.h"

static struct GC_context *cx;

/* A growing C string. */
struct text {
	char *s;
	size_t n, cap;
};

static void put(struct text *t, const char *s)
{
	size_t len = strlen(s);
	if (t->n + len + 1 > t->cap) {
		t->cap = 2 * (t->n + len + 1);
		t->s = realloc(t->s, t->cap);
		if (t->s == NULL)
			abort();
	}
	memcpy(t->s + t->n, s, len + 1);
	t->n += len;
}

/* The kinds of chain; the text of level k (1 = innermost) is
 * prefix(k) <the level below> suffix(k), and the innermost value is a leaf. */
enum chain { LEFT, RIGHT, LISTS, MIXED };

static void piece(enum chain c, long k, int suffix, char *out)
{
	switch (c) {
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
		if (k % 2)
			strcpy(out, suffix ? " " : "cell ");
		else
			sprintf(out, suffix ? "stop ] %ld!" : "m [", k);
		break;
	}
}

static char *expected(enum chain c, long depth)
{
	struct text t = {NULL, 0, 0};
	char buf[64];
	long k;
	put(&t, "");
	for (k = depth; k >= 1; k--) {
		piece(c, k, 0, buf);
		put(&t, buf);
	}
	put(&t, c == LISTS ? "end " : c == MIXED ? "stop " : "leaf 0 ");
	for (k = 1; k <= depth; k++) {
		piece(c, k, 1, buf);
		put(&t, buf);
	}
	return t.s;
}

/* The value of the chain `depth` levels deep; Wrap and Mix values go
 * through a void pointer. */
static void *build(enum chain c, long depth)
{
	void *v;
	long k;
	if (c == LEFT || c == RIGHT)
		v = Bin_newset_leaf(cx, 0);
	else if (c == LISTS)
		v = Wrap_new_end(cx);
	else
		v = Mix_new_stop(cx);
	for (k = 1; k <= depth; k++) {
		if (c == LEFT) {
			v = Bin_newset_bin(cx, v, Bin_newset_leaf(cx, k));
		} else if (c == RIGHT) {
			v = Bin_newset_bin(cx, Bin_newset_leaf(cx, k), v);
		} else if (c == LISTS) {
			struct Wraps *l = Wraps_new(cx);
			Wraps_add(cx, l, v);
			v = Wrap_newset_w(cx, l);
		} else if (k % 2) {
			v = Mix_newset_cell(cx, v);
		} else {
			struct Mixes *l = Mixes_new(cx);
			Mixes_add(cx, l, v);
			Mixes_add(cx, l, Mix_new_stop(cx));
			v = Mix_newset_m(cx, l, k);
		}
	}
	return v;
}

static struct QLstring *show(enum chain c, void *v)
{
	if (c == LEFT || c == RIGHT)
		return Bin_show(cx, v);
	if (c == LISTS)
		return Wrap_show(cx, v);
	else {
		struct QLstring *s = QLstring_new(cx);
		(void)Mix_show_append(cx, s, v);
		return s;
	}
}

/* Builds, prints and compares every chain; returns the failed ones. */
static int check_chains(long fields, long lists)
{
	static const enum chain chains[] = {LEFT, RIGHT, LISTS, MIXED};
	int failed = 0;
	size_t i;
	for (i = 0; i < sizeof chains / sizeof chains[0]; i++) {
		long depth = chains[i] == LISTS || chains[i] == MIXED ? lists : fields;
		char *want = expected(chains[i], depth);
		struct QLstring *got = show(chains[i], build(chains[i], depth));
		size_t len = strlen(want);
		char *text = malloc(len + 2);
		if (text == NULL)
			abort();
		if ((size_t)QLstring_length(cx, got) != len ||
		    QLstring_to_cstring(cx, got, text, (SSIZE_T)len + 2) != (SSIZE_T)len || memcmp(text, want, len) != 0) {
			fprintf(stderr, "chain %d, %ld deep: printed text differs\n", (int)chains[i], depth);
			failed++;
		}
		free(text);
		free(want);
	}
	return failed;
}

struct depths {
	long fields, lists;
	int failed;
};

static void *on_thread(void *arg)
{
	struct depths *d = arg;
	d->failed = check_chains(d->fields, d->lists);
	return NULL;
}

/* Prints a value that holds itself in a child process: it must end by
 * abort() with `message` on its standard error. */
static void check_holds_itself(int through_list, const char *message)
{
	int fds[2];
	pid_t pid;
	int status = 0;
	char err[256];
	ssize_t n, got = 0;
	CHECK(pipe(fds) == 0);
	fflush(NULL);
	pid = fork();
	CHECK(pid >= 0);
	if (pid == 0) {
		close(fds[0]);
		dup2(fds[1], 2);
		cx = GC_CONTEXT_NEW(); /* the walk to the loop is linear in what the context holds */
		if (through_list) {
			struct Wraps *l = Wraps_new(cx);
			Wraps_add(cx, l, Wrap_newset_w(cx, l));
			(void)Wraps_show_append(cx, QLstring_new(cx), l);
		} else {
			union Bin *b = Bin_newset_bin(cx, Bin_newset_leaf(cx, 1), Bin_newset_leaf(cx, 2));
			Bin_set_bin_m1(cx, b, Bin_newset_bin(cx, Bin_newset_leaf(cx, 3), b));
			(void)Bin_show(cx, b);
		}
		_exit(0);
	}
	close(fds[1]);
	while ((n = read(fds[0], err + got, sizeof err - 1 - (size_t)got)) > 0)
		got += n;
	err[got] = '\0';
	close(fds[0]);
	CHECK(waitpid(pid, &status, 0) == pid);
	CHECK(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
	CHECK(strstr(err, message) != NULL);
}

int main(int argc, char **argv)
{
	long divide = argc > 1 ? atol(argv[1]) : 1;
	struct depths small;
	pthread_t thread;
	pthread_attr_t attr;
	char buf[64];
	cx = GC_CONTEXT_NEW();

	/* NULL prints as the empty container and the word NULL. */
	QLstring_to_cstring(cx, Wraps_show(cx, NULL), buf, sizeof buf);
	CHECK(strcmp(buf, "[]") == 0);
	QLstring_to_cstring(cx, Bin_show(cx, NULL), buf, sizeof buf);
	CHECK(strcmp(buf, "NULL ") == 0);
	QLstring_to_cstring(cx, Bin_show(cx, Bin_new_bin(cx)), buf, sizeof buf);
	CHECK(strcmp(buf, "bin NULL  NULL  ") == 0);
	QLstring_to_cstring(cx, Mix_show(cx, Mix_new_m(cx)), buf, sizeof buf);
	CHECK(strcmp(buf, "m [] 0!") == 0);

	CHECK(check_chains(1000000 / divide, 100000 / divide) == 0);

	small.fields = 100000 / divide;
	small.lists = 10000 / divide;
	small.failed = -1;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, 256 * 1024);
	CHECK(pthread_create(&thread, &attr, on_thread, &small) == 0 && pthread_join(thread, NULL) == 0);
	pthread_attr_destroy(&attr);
	CHECK(small.failed == 0);

	check_holds_itself(0, "Bin_show: the value holds itself\n");
	check_holds_itself(1, "Wraps_show_append: the value holds itself\n");
	return check_finish("deep user");
}
