/* The walk guard: a walk over a tree never reports itself inside an object,
 * however deep or wide the tree; a walk over a value that holds itself
 * reports it within a number of objects entered proportional to the walk up
 * to the loop and one turn of it, however much the context holds or once
 * held; a value that shares objects without holding itself (a DAG) walks to
 * its end. The walks here are iterative, with their path on the heap, as the
 * generated methods' are. */
#include "GCengine.c"
/* The walk runtime as 00Library.h and 00PrimInt.c hold it, after what they
 * include before it. */
#include <string.h>
struct QLstring;
#define TLV_DECODE_MAX_DEPTH 0xFFFFFFFFU
#include "Walk.h"
#include "Walk.c"
#include "gc_test.h"

/* Walks the nodes under `root` depth first, left before right, entering and
 * leaving each as the generated methods do. Returns 1 when the guard said
 * the walk was inside an object already, else 0; counts the objects entered. */
/* Leaves allocated per object entered, as a printer's or encoder's output
 * grows in the context it walks. */
static int allocate_per_object;

static int walk(struct GC_context *cx, struct Node *root, size_t *entered) {
    struct GC_walk w;
    struct Node **stack = NULL;
    unsigned char *side = NULL; /* 0: left not yet walked, 1: right, 2: done */
    size_t n = 0, cap = 0;
    int inside = 0, i;
    GC_walk_init(&w, cx);
    if (root != NULL) {
        if (GC_WALK_ENTER(&w, root))
            inside = 1;
        cap = 64;
        stack = malloc(cap * sizeof *stack);
        side = malloc(cap);
        stack[n] = root;
        side[n++] = 0;
    }
    while (n > 0 && !inside) {
        struct Node *x = stack[n - 1];
        struct Node *next = side[n - 1] == 0 ? x->left : side[n - 1] == 1 ? x->right : NULL;
        if (side[n - 1] == 2) {
            GC_WALK_LEAVE(&w, x);
            n--;
            continue;
        }
        side[n - 1]++;
        if (next == NULL)
            continue;
        if (GC_WALK_ENTER(&w, next)) {
            inside = 1;
            break;
        }
        for (i = 0; i < allocate_per_object; i++)
            (void)new_leaf(cx, 0);
        if (n == cap) {
            cap *= 2;
            stack = realloc(stack, cap * sizeof *stack);
            side = realloc(side, cap);
        }
        stack[n] = next;
        side[n++] = 0;
    }
    *entered = w.visits;
    free(stack);
    free(side);
    return inside;
}

static struct Node *chain(struct GC_context *cx, long depth) {
    struct Node *x = NULL;
    long i;
    for (i = 0; i < depth; i++)
        x = new_node(cx, x, new_node(cx, NULL, NULL, i), i);
    return x;
}

/* A node that holds itself through its right field, with a chain of
 * `depth` nodes on its left (walked first, on every turn). */
static struct Node *loop_of_one(struct GC_context *cx, long depth) {
    struct Node *x = new_node(cx, chain(cx, depth), NULL, 0);
    x->right = x;
    return x;
}

int main(void) {
    struct GC_context *cx;
    size_t entered;
    struct Node *x, *shared;
    long i;

    /* A deep tree: no report, every object entered once. */
    cx = new_context();
    x = chain(cx, 300000);
    CHECK_EQ(walk(cx, x, &entered), 0);
    CHECK_EQ(entered, 600000);

    /* A node whose left is a large tree and whose right is itself: reported
     * within the guard's first window and three turns of the loop (40,002
     * objects each; in the turn where the count doubles, the watch may move
     * from the node to an object of the tree, and come back to the node on
     * the next turn). */
    cx = new_context();
    CHECK_EQ(walk(cx, loop_of_one(cx, 20000), &entered), 1);
    CHECK(entered <= GC_WALK_FIRST_LIMIT + 3 * 40002);

    /* The same while the walk allocates as much as it enters, as show's and
     * tlvencode's output does. */
    cx = new_context();
    allocate_per_object = 2;
    CHECK_EQ(walk(cx, loop_of_one(cx, 20000), &entered), 1);
    CHECK(entered <= GC_WALK_FIRST_LIMIT + 3 * 40002);
    allocate_per_object = 0;

    /* A loop of one beside a million objects of the context, and in a
     * context that once held 64 MB more than it holds now: found at the
     * first look, whatever the context holds. */
    cx = new_context();
    for (i = 0; i < 1000000; i++)
        (void)new_node(cx, NULL, NULL, i);
    CHECK_EQ(walk(cx, loop_of_one(cx, 0), &entered), 1);
    CHECK(entered <= GC_WALK_FIRST_LIMIT + 2);
    cx = new_context();
    for (i = 0; i < (64L << 20) / (long)sizeof(struct Node); i++)
        (void)new_node(cx, NULL, NULL, i);
    GC_do_major(cx);
    CHECK_EQ(walk(cx, loop_of_one(cx, 0), &entered), 1);
    CHECK(entered <= GC_WALK_FIRST_LIMIT + 2);

    /* Loops that the walk meets late: a loop of one below a tree of 2^20
     * objects, and one through a long turn that begins after the first
     * look; each found within a number of objects proportional to the
     * walk to it and one turn. */
    cx = new_context();
    x = new_node(cx, chain(cx, 1L << 19), loop_of_one(cx, 3), 0);
    CHECK_EQ(walk(cx, x, &entered), 1);
    CHECK(entered <= 2 * (((size_t)1 << 20) + 2 * 8));
    cx = new_context();
    x = new_node(cx, chain(cx, 100000), loop_of_one(cx, 300000), 0);
    CHECK_EQ(walk(cx, x, &entered), 1);
    CHECK(entered <= 2 * (200001 + 2 * 600002));

    /* A longer loop through several objects, met below a tree. */
    cx = new_context();
    x = chain(cx, 1000);
    shared = x;
    while (shared->left != NULL)
        shared = shared->left;
    shared->left = x;
    CHECK_EQ(walk(cx, new_node(cx, NULL, x, 0), &entered), 1);

    /* Sharing without a loop: a ladder of 22 nodes each holding the one
     * below twice is 2^23 - 1 objects to walk, far past the first look, and
     * the objects watched are entered again and again after they are left;
     * no report. */
    cx = new_context();
    shared = new_node(cx, NULL, NULL, 0);
    for (i = 0; i < 22; i++)
        shared = new_node(cx, shared, shared, i);
    CHECK_EQ(walk(cx, shared, &entered), 0);
    CHECK_EQ(entered, (1L << 23) - 1);
    return failures != 0;
}
