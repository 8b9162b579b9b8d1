/* A value that holds itself, shown, encoded or compared beside a million
 * other objects of its context, is reported as soon as in an empty context:
 * the child that reports it takes at most about as long as one that walks a
 * value of a million objects; and the report comes also where memory is
 * short (the child's address space limited to what it holds and 32 MiB). */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "GCfunc.h"
#include "Bin.h"

#include "check.h"
#include "stops.h"

#define OBJECTS 1000000L

/* A chain of OBJECTS / 2 nodes with a leaf each, nested through m1. */
static union Bin *big_chain(struct GC_context *cx)
{
	union Bin *b = Bin_newset_leaf(cx, 0);
	long i;
	for (i = 1; i < OBJECTS / 2; i++)
		b = Bin_newset_bin(cx, b, Bin_newset_leaf(cx, i));
	return b;
}

static union Bin *holding_itself(struct GC_context *cx)
{
	union Bin *b = Bin_newset_bin(cx, NULL, Bin_newset_leaf(cx, 1));
	Bin_set_bin_m1(cx, b, b);
	return b;
}

/* The method under test on `x` (and, for isequal, on a second value
 * `y`). */
enum method { SHOW, TLVENCODE, ISEQUAL };
static enum method method;
static void walk(struct GC_context *cx, union Bin *x, union Bin *y)
{
	unsigned int size;
	switch (method) {
	case SHOW:
		(void)Bin_show(cx, x);
		break;
	case TLVENCODE:
		(void)Bin_tlvencode(cx, x, &size);
		break;
	case ISEQUAL:
		(void)Bin_isequal(cx, x, y);
		break;
	}
}

static struct GC_context *fresh(void)
{
	return GC_CONTEXT_NEW();
}

/* Walks a tree of a million objects. */
static void walk_tree(struct GC_context *cx)
{
	walk(cx, big_chain(cx), big_chain(cx));
}
/* Walks a value that holds itself beside as many objects. */
static void walk_loop_beside(struct GC_context *cx)
{
	(void)big_chain(cx);
	(void)big_chain(cx);
	walk(cx, holding_itself(cx), holding_itself(cx));
}
#ifndef UNDER_ASAN
/* The same with the address space limited to what the process holds now
 * and 32 MiB (not under AddressSanitizer, which reserves far more). */
static void walk_loop_short_of_memory(struct GC_context *cx)
{
	union Bin *x, *y;
	(void)big_chain(cx);
	x = holding_itself(cx);
	y = holding_itself(cx);
	limit_address_space(32UL << 20);
	walk(cx, x, y);
}
#endif

/* The wall time of running `work` in a child process, which must end as
 * `stops` says (by abort(), or normally). */
static double child_seconds(void (*work)(struct GC_context *), int stops)
{
	struct timespec t0, t1;
	int status;
	pid_t pid;
	fflush(NULL);
	clock_gettime(CLOCK_MONOTONIC, &t0);
	pid = fork();
	if (pid == 0) {
		close(2); /* the report is checked elsewhere */
		work(fresh());
		_exit(0);
	}
	CHECK(pid > 0 && waitpid(pid, &status, 0) == pid);
	clock_gettime(CLOCK_MONOTONIC, &t1);
	if (stops)
		CHECK(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
	else
		CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	return (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
}

int main(void)
{
	static const char *const messages[] = {"Bin_show: the value holds itself\n",
	                                       "Bin_tlvencode: the value holds itself\n",
	                                       "Bin_isequal: the value holds itself\n"};
	int m;
	for (m = SHOW; m <= ISEQUAL; m++) {
		double tree, loop;
		method = (enum method)m;
		CHECK(stops_saying(fresh, walk_loop_beside, messages[m]));
		tree = child_seconds(walk_tree, 0);
		loop = child_seconds(walk_loop_beside, 1);
		if (!(loop <= 2 * tree + 0.5)) {
			fprintf(stderr, "%s: %.3f s beside a million objects, %.3f s for a tree of as many\n", messages[m], loop,
			        tree);
			CHECK(loop <= 2 * tree + 0.5);
		}
#ifndef UNDER_ASAN
		CHECK(stops_saying(fresh, walk_loop_short_of_memory, messages[m]));
#endif
	}
	return check_finish("holds itself");
}
