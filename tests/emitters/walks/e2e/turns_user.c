/*
 * Values that hold themselves through a long turn: each turn of the walk
 * goes through a list of many leaves before it comes back into the value.
 * One table of shape x method (show, tlvencode, isequal): the value that
 * holds itself stops the method with "<function>: the value holds itself"
 * after a few turns, in a child process whose address space is limited
 * (except under AddressSanitizer) and whose time is bounded by an alarm;
 * the finite twin of the same size (a leaf where the value holds itself)
 * walks to its end within the same limits.
 *
 * Under AddressSanitizer the values have a tenth as many leaves. Prints
 * "turns user: all checks passed" and returns 0 when every check holds;
 * otherwise prints each failed check and returns 1.
 */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GCfunc.h"
#include "Grid.h"
#include "Node.h"
#include "Nodes.h"

#include "check.h"
#include "stops.h"

/* The limits of every child: a walk of the finite twin takes a few
 * megabytes and milliseconds; one that went round its turn some thousand
 * times would pass both. */
#define EXTRA_MEMORY (384UL << 20)
#define SECONDS 20

#ifdef UNDER_ASAN
static const long leaves = 20000;
#else
static const long leaves = 200000;
#endif

enum shape { FIELD, LIST_START, LIST_MIDDLE, LIST_END, LIST_OF_LISTS, FIELD_IN_LIST };
static const char *const shape_name[] = {"a field beside a long list", "a list, at its start",
                                         "a list, in its middle",     "a list, at its end",
                                         "a list of lists",            "a field inside a list"};
#define SHAPES 6

static struct Nodes *leaf_list(struct GC_context *cx, long from, long n)
{
	struct Nodes *l = Nodes_new(cx);
	long i;
	for (i = from; i < from + n; i++)
		Nodes_add(cx, l, Node_newset_leaf(cx, i));
	return l;
}

/* The value of `shape` over `leaves` leaves; where it holds itself, its
 * finite twin holds a leaf instead. */
static union Node *build(struct GC_context *cx, enum shape s, int holds_itself)
{
	long half = leaves / 2;
	union Node *top, *self;
	struct Nodes *l;
	struct Grid *g;
	switch (s) {
	case FIELD:
		top = Node_newset_pair(cx, Node_newset_lst(cx, leaf_list(cx, 0, leaves)), NULL);
		Node_set_pair_right(cx, top, holds_itself ? top : Node_newset_leaf(cx, -1));
		return top;
	case FIELD_IN_LIST:
		top = Node_newset_lst(cx, leaf_list(cx, 0, half));
		self = Node_newset_pair(cx, Node_newset_leaf(cx, -2), holds_itself ? top : Node_newset_leaf(cx, -1));
		Nodes_add(cx, Node_get_lst_kids(cx, top), self);
		Nodes_addlist(cx, Node_get_lst_kids(cx, top), leaf_list(cx, half, leaves - half));
		return top;
	case LIST_OF_LISTS:
		g = Grid_new(cx);
		top = Node_newset_grid(cx, g);
		Grid_add(cx, g, leaf_list(cx, 0, half));
		l = leaf_list(cx, half, leaves - half);
		Nodes_add(cx, l, holds_itself ? top : Node_newset_leaf(cx, -1));
		Grid_add(cx, g, l);
		return top;
	default:
		l = Nodes_new(cx);
		top = Node_newset_lst(cx, l);
		self = holds_itself ? top : Node_newset_leaf(cx, -1);
		if (s == LIST_START)
			Nodes_add(cx, l, self);
		Nodes_addlist(cx, l, leaf_list(cx, 0, s == LIST_MIDDLE ? half : leaves));
		if (s == LIST_MIDDLE) {
			Nodes_add(cx, l, self);
			Nodes_addlist(cx, l, leaf_list(cx, half, leaves - half));
		}
		if (s == LIST_END)
			Nodes_add(cx, l, self);
		return top;
	}
}

enum method { SHOW, TLVENCODE, ISEQUAL };
static const char *const messages[] = {"Node_show: the value holds itself\n",
                                       "Node_tlvencode: the value holds itself\n",
                                       "Node_isequal: the value holds itself\n"};
#define METHODS 3

/* What the child walks: the shape, the method, and whether it holds itself. */
static enum shape shape;
static enum method method;
static int holding;

/* Builds the value (and for isequal a second one like it), limits the
 * child, and walks. */
static void walk(struct GC_context *cx)
{
	union Node *x = build(cx, shape, holding), *y = build(cx, shape, holding);
	unsigned int size;
#ifndef UNDER_ASAN
	limit_address_space(EXTRA_MEMORY);
#endif
	alarm(SECONDS);
	switch (method) {
	case SHOW:
		(void)Node_show(cx, x);
		break;
	case TLVENCODE:
		(void)Node_tlvencode(cx, x, &size);
		break;
	case ISEQUAL:
		if (Node_isequal(cx, x, y) != 1)
			_exit(4);
		break;
	}
}

static struct GC_context *fresh(void)
{
	return GC_CONTEXT_NEW();
}

/* Walks the finite twin in a child: true when it ends normally. */
static int walks_to_its_end(void)
{
	int status;
	pid_t pid;
	fflush(NULL);
	pid = fork();
	if (pid == 0) {
		walk(fresh());
		_exit(0);
	}
	if (pid < 0 || waitpid(pid, &status, 0) != pid)
		return 0;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(void)
{
	int s, m;
	for (s = 0; s < SHAPES; s++)
		for (m = 0; m < METHODS; m++) {
			shape = (enum shape)s;
			method = (enum method)m;
			holding = 0;
			if (!walks_to_its_end()) {
				fprintf(stderr, "%s, %s: the finite twin does not walk\n", shape_name[s], messages[m]);
				failures++;
			}
			holding = 1;
			if (!stops_saying(fresh, walk, messages[m])) {
				fprintf(stderr, "%s: not stopped as it should\n", shape_name[s]);
				failures++;
			}
		}
	return check_finish("turns user");
}
