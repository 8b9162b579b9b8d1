/* The walk guard: a walk over a tree never reports itself inside an object,
 * however deep or wide the tree; a walk over a value that holds itself
 * reports it within a number of objects entered linear in what the context
 * holds; a value that shares objects without holding itself (a DAG) walks to
 * its end. The walks here are iterative, with their path on the heap, as the
 * generated methods' are. */
#include "GCengine.c"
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
    GC_walk_end(&w);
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

int main(void) {
    struct GC_context *cx;
    size_t entered, bound;
    struct Node *x, *shared;
    int i;

    /* A deep tree: no report, every object entered once. */
    cx = new_context();
    x = chain(cx, 300000);
    CHECK_EQ(walk(cx, x, &entered), 0);
    CHECK_EQ(entered, 600000);

    /* A node whose left is a large tree and whose right is itself: reported
     * within the objects the context can hold and one turn of the loop. */
    cx = new_context();
    x = new_node(cx, chain(cx, 20000), NULL, 0);
    x->right = x;
    bound = GC_object_bound(cx);
    CHECK_EQ(walk(cx, x, &entered), 1);
    CHECK(entered <= bound + 2 * 40002);

    /* The same while the walk allocates as much as it enters, as show's and
     * tlvencode's output does: the bound taken at the first look holds. */
    cx = new_context();
    x = new_node(cx, chain(cx, 20000), NULL, 0);
    x->right = x;
    allocate_per_object = 2;
    CHECK_EQ(walk(cx, x, &entered), 1);
    allocate_per_object = 0;

    /* A longer loop through several objects, met below a tree. */
    cx = new_context();
    x = chain(cx, 1000);
    shared = x;
    while (shared->left != NULL)
        shared = shared->left;
    shared->left = x;
    CHECK_EQ(walk(cx, new_node(cx, NULL, x, 0), &entered), 1);

    /* Sharing without a loop: a ladder of 22 nodes each holding the one
     * below twice is 2^23 - 1 objects to walk, more than the context holds,
     * so the walk keeps its path from some point on; no report. */
    cx = new_context();
    shared = new_node(cx, NULL, NULL, 0);
    for (i = 0; i < 22; i++)
        shared = new_node(cx, shared, shared, i);
    CHECK(GC_object_bound(cx) < ((size_t)1 << 23));
    CHECK_EQ(walk(cx, shared, &entered), 0);
    CHECK_EQ(entered, (1L << 23) - 1);
    return failures != 0;
}
