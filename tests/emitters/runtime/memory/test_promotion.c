/* Promotion in a minor collection: which tenure chunks the promotions take
 * after a major collection freed some, and the card table's size while a
 * large structure is promoted. */
#include "GCengine.c"
#include "gc_test.h"

/* COUNT tenure nodes in chunks 0 to COUNT - 1; those not dropped hang from
 * a root. The major collection frees the dropped ones; the promotions after
 * it take them, lowest first, then chunk COUNT. */
static void test_freed_chunks_taken_in_order(void) {
    enum { COUNT = 200, DROPS = 4 };
    const int cases[][DROPS] = {
        {-1},
        {0, -1},
        {3, 40, 150, -1}, /* in words before the one the last search ended in */
        {31, 32, 33, -1}, /* across a word boundary */
        {COUNT - 1, -1},
        {1, 2, 130, 131},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        struct GC_context *cx = new_context();
        struct Root *keep = new_root(cx), *probe = new_root(cx);
        struct Node *nodes[COUNT + 1];
        int i, d;
        for (i = 0; i < COUNT; i++)
            nodes[i] = (struct Node *)GC_alloc_tenure(cx, T_NODE, sizeof(struct Node));
        nodes[COUNT] = nodes[COUNT - 1] + 1; /* the next chunk of the pool */
        for (i = 0; i < COUNT; i++) {
            nodes[i]->left = keep->node;
            nodes[i]->right = NULL;
            nodes[i]->value = i;
            for (d = 0; d < DROPS && cases[c][d] >= 0; d++)
                if (cases[c][d] == i)
                    break;
            if (d == DROPS || cases[c][d] < 0)
                keep->node = nodes[i];
        }
        GC_do_major(cx);
        for (d = 0; d <= DROPS; d++) {
            int expect = d < DROPS && cases[c][d] >= 0 ? cases[c][d] : COUNT;
            set_root_node(cx, probe, new_node(cx, NULL, NULL, -1));
            GC_do_minor(cx);
            if (probe->node != nodes[expect]) {
                fprintf(stderr, "case %d: promotion %d took %p, not chunk %d\n", (int)c, d, (void *)probe->node,
                        expect);
                CHECK(probe->node == nodes[expect]);
            }
            if (expect == COUNT)
                break;
        }
    }
}

/* A complete binary tree of young nodes promoted whole: its copies go
 * through the card table, which never needs a second pool. */
static struct Node *young_tree(struct GC_context *cx, int depth, long *count) {
    struct Node *l, *r;
    if (depth == 0)
        return NULL;
    l = young_tree(cx, depth - 1, count);
    r = young_tree(cx, depth - 1, count);
    return new_node(cx, l, r, ++*count);
}

static long check_tree(struct Node *n, int depth) {
    if (n == NULL)
        return depth == 0 ? 0 : -1;
    if (depth == 0 || !is_tenure(n, T_NODE))
        return -1;
    {
        long l = check_tree(n->left, depth - 1), r = check_tree(n->right, depth - 1);
        return l < 0 || r < 0 ? -1 : l + r + 1;
    }
}

static void test_wide_tree_promotion(void) {
    struct GC_context *cx = new_context();
    struct Root *root = new_root(cx);
    long count = 0, fresh;
    const int depth = 17;
    set_root_node(cx, root, young_tree(cx, depth, &count));
    CHECK(count > 8 * (long)(POOL_AREA / sizeof(void *))); /* more copies than card table pools hold */
    fresh = cx->pools_fresh;
    GC_do_minor(cx);
    CHECK_EQ(check_tree(root->node, depth), count);
    CHECK_EQ(tenure_in_use(cx, T_NODE), count);
    /* the collection took pools for the copies only */
    CHECK_EQ(cx->pools_fresh - fresh, list_length(cx->for_tag[T_NODE].pool));
}

int main(void) {
    test_freed_chunks_taken_in_order();
    test_wide_tree_promotion();
    return check_finish("test_promotion");
}
