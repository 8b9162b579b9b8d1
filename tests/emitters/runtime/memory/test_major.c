/* Major collection of the generated engine: marking from the permanent
 * objects, free chunks and their reuse, and marking of very long chains.
 * The first argument, if any, is the length of the long chains. */
#include "GCengine.c"
#include "gc_test.h"

static struct Node *tenure_node(struct GC_context *cx, struct Node *left, struct Node *right, long value) {
    struct Node *x = (struct Node *)GC_alloc_tenure(cx, T_NODE, sizeof(struct Node));
    x->left = left;
    x->right = right;
    x->value = value;
    return x;
}

static struct Leaf *tenure_leaf(struct GC_context *cx, int value) {
    struct Leaf *x = (struct Leaf *)GC_alloc_tenure(cx, T_LEAF, sizeof(struct Leaf));
    x->value = value;
    return x;
}

static int chunk_allocated(const void *obj) {
    struct GC_pool_header *pool = pool_of(obj);
    int ix = (int)(((const char *)obj - pool->pool_area_start) / pool->chunk_size);
    return GC_bitvector_get((unsigned *)((char *)pool + GC_POOL_HEADER_SIZE), ix) != 0;
}

static void test_only_permanent_objects(void) {
    struct GC_context *cx = new_context();
    new_root(cx);
    GC_alloc_permanent(cx, T_BYTE, 0); /* body 1, rounded up in its slot */
    new_root(cx);
    new_root(cx);
    reset_calls();
    GC_do_major(cx);
    CHECK_EQ(mark_calls[T_ROOT], 3);
    CHECK_EQ(mark_calls[T_BYTE], 1);
    CHECK_EQ(mark_calls[T_NODE], 0);
}

/* Unreachable chunks are free after the collection; the next promotions of
 * the tag take them, lowest index first. */
static void test_frees_unreachable(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx), *r2 = new_root(cx);
    struct Node *b = tenure_node(cx, NULL, NULL, 1); /* chunk 0, unreachable */
    struct Node *c = tenure_node(cx, NULL, NULL, 2); /* chunk 1, only b refers to it */
    struct Node *a = tenure_node(cx, NULL, NULL, 3); /* chunk 2, reachable */
    struct Node *d = tenure_node(cx, NULL, NULL, 4); /* chunk 3, held by this function */
    b->left = c;
    r->node = a;
    reset_calls();
    GC_do_major(cx);
    CHECK(!chunk_allocated(b) && !chunk_allocated(c) && chunk_allocated(a) && !chunk_allocated(d));
    CHECK_EQ(mark_calls[T_NODE], 1);
    set_root_node(cx, r2, new_node(cx, NULL, NULL, 5));
    GC_do_minor(cx);
    CHECK(r2->node == b);
    set_root_node(cx, r2, new_node(cx, NULL, NULL, 6));
    GC_do_minor(cx);
    CHECK(r2->node == c && c->value == 6);
    CHECK(r->node == a && a->value == 3);
}

static void test_cycle(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    struct Node *p = tenure_node(cx, NULL, NULL, 1);
    struct Node *q = tenure_node(cx, p, NULL, 2);
    p->left = q;
    r->node = p;
    reset_calls();
    GC_do_major(cx);
    CHECK(chunk_allocated(p) && chunk_allocated(q));
    CHECK_EQ(mark_calls[T_NODE], 2);
}

/* Every chunk of a container ring stays, whichever one the root holds. */
static void test_container_ring(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    struct Chunk *ring[5];
    int i;
    for (i = 0; i < 5; i++) {
        ring[i] = (struct Chunk *)GC_alloc_tenure(cx, T_CHUNK, sizeof(struct Chunk));
        ring[i]->chunk_num = 1;
        ring[i]->elem[0] = tenure_leaf(cx, i);
    }
    for (i = 0; i < 5; i++) {
        ring[i]->next = ring[(i + 1) % 5];
        ring[i]->prev = ring[(i + 4) % 5];
    }
    tenure_leaf(cx, 99); /* garbage */
    r->chunk = ring[2];
    reset_calls();
    GC_do_major(cx);
    CHECK_EQ(tenure_in_use(cx, T_CHUNK), 5);
    CHECK_EQ(tenure_in_use(cx, T_LEAF), 5);
    CHECK_EQ(mark_calls[T_CHUNK], 5);
    for (i = 0; i < 5; i++)
        CHECK(chunk_allocated(ring[i]) && chunk_allocated(ring[i]->elem[0]));
}

/* The objects of older permanent pools are roots too; so is a permanent
 * object of body size 1 between them. */
static void test_many_permanent_pools(void) {
    struct GC_context *cx = new_context();
    long i, count = 6000;
    for (i = 0; i < count; i++) {
        struct Root *r = new_root(cx);
        set_root_node(cx, r, new_node(cx, NULL, NULL, i));
        if (i == count / 2)
            GC_alloc_permanent(cx, T_BYTE, 0);
    }
    CHECK(list_length(cx->for_tag[0].pool) >= 2);
    reset_calls();
    GC_do_major(cx);
    CHECK_EQ(mark_calls[T_ROOT], count);
    CHECK_EQ(mark_calls[T_BYTE], 1);
    CHECK_EQ(mark_calls[T_NODE], count);
    CHECK_EQ(tenure_in_use(cx, T_NODE), count);
}

static void test_mark_null_and_permanent(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    reset_calls();
    GC_mark(cx, NULL);
    GC_mark(cx, r);
    CHECK_EQ(cx->mark_stack_depth, 0);
    CHECK_EQ(mark_calls[T_ROOT], 0);
}

/* A young object stored into a singleton survives both steps. */
static void test_young_reference_of_singleton(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    set_root_node(cx, r, new_node(cx, NULL, NULL, 42));
    GC_do_major(cx);
    CHECK(is_tenure(r->node, T_NODE) && chunk_allocated(r->node));
    CHECK_EQ(r->node->value, 42);
    CHECK_EQ(tenure_in_use(cx, T_NODE), 1);
}

/* Chunks freed in an older pool of a tag are handed out before a new pool
 * is taken: the head pool's free chunks first, then the older pool's. */
static void test_reuse_of_older_pools(void) {
    struct GC_context *cx = new_context();
    struct Root *r1 = new_root(cx), *r2 = new_root(cx);
    struct GC_pool_header *older, *head;
    struct Leaf *keep_old, *keep_head, *x = NULL;
    int i, n;
    keep_old = tenure_leaf(cx, 0);
    older = pool_of(keep_old);
    n = older->n_chunks;
    for (i = 1; i < 2 * n; i++)
        x = tenure_leaf(cx, i);
    head = pool_of(x);
    keep_head = x;
    CHECK(head != older && head->next_pool == older);
    r1->leaf = keep_old;
    r2->leaf = keep_head;
    GC_do_major(cx);
    CHECK_EQ(tenure_in_use(cx, T_LEAF), 2);
    for (i = 0; i < n - 1; i++) {
        x = tenure_leaf(cx, i);
        if (pool_of(x) != head || x != (struct Leaf *)head->pool_area_start + i) {
            CHECK(pool_of(x) == head && x == (struct Leaf *)head->pool_area_start + i);
            break;
        }
    }
    for (i = 1; i < n; i++) {
        x = tenure_leaf(cx, i);
        if (pool_of(x) != older || x != (struct Leaf *)older->pool_area_start + i) {
            CHECK(pool_of(x) == older && x == (struct Leaf *)older->pool_area_start + i);
            break;
        }
    }
    CHECK_EQ(list_length(cx->for_tag[T_LEAF].pool), 2);
    x = tenure_leaf(cx, -1);
    CHECK_EQ(list_length(cx->for_tag[T_LEAF].pool), 3);
    CHECK(x == (struct Leaf *)cx->for_tag[T_LEAF].pool->pool_area_start);
}

/* A program that replaces its data and collects each round keeps a bounded
 * number of tenure pools. */
static void test_periodic_collection_is_bounded(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    long round, i, count = 20000;
    int per_pool = 0, pools = 0;
    for (round = 0; round < 30; round++) {
        struct Node *head = NULL;
        for (i = 0; i < count; i++)
            head = new_node(cx, NULL, head, i);
        set_root_node(cx, r, head);
        GC_do_major(cx);
        CHECK_EQ(tenure_in_use(cx, T_NODE), count);
        per_pool = cx->for_tag[T_NODE].pool->n_chunks;
        pools = list_length(cx->for_tag[T_NODE].pool);
    }
    /* the live chain and the one it replaces, never more */
    CHECK(pools <= 2 * ((count + per_pool - 1) / per_pool) + 1);
}

/* A chain of `length` nodes through `right`, each node's `left` holding a
 * leaf (the callbacks go by the tags the engine finds, not by the field's
 * declared type), and a container ring: marked without the C stack growing
 * with them, then cut in the middle. Marking the leaves last makes the mark
 * stack grow to the chain's length. */
static void test_long_chain(long length) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    struct Node *head = NULL, *n;
    struct Chunk *first, *c;
    long i, ring = length / 5 + 1;
    for (i = 0; i < length; i++)
        head = new_node(cx, (struct Node *)(void *)new_leaf(cx, (int)i), head, i);
    set_root_node(cx, r, head);
    first = (struct Chunk *)GC_alloc_tenure(cx, T_CHUNK, sizeof(struct Chunk));
    first->chunk_num = 0;
    first->next = first->prev = first;
    for (i = 1; i < ring; i++) {
        c = (struct Chunk *)GC_alloc_tenure(cx, T_CHUNK, sizeof(struct Chunk));
        c->chunk_num = 0;
        c->next = first;
        c->prev = first->prev;
        first->prev->next = c;
        first->prev = c;
    }
    r->chunk = first;
    reset_calls();
    GC_do_major(cx);
    CHECK_EQ(mark_calls[T_NODE], length);
    CHECK_EQ(mark_calls[T_LEAF], length);
    CHECK_EQ(mark_calls[T_CHUNK], ring);
    CHECK_EQ(tenure_in_use(cx, T_NODE), length);
    CHECK_EQ(tenure_in_use(cx, T_LEAF), length);
    CHECK_EQ(tenure_in_use(cx, T_CHUNK), ring);
    for (n = r->node, i = 1; i < length / 2; i++)
        n = n->right;
    n->right = NULL;
    GC_add_card(cx, n, NULL);
    r->chunk = NULL;
    reset_calls();
    GC_do_major(cx);
    CHECK_EQ(tenure_in_use(cx, T_NODE), length / 2);
    CHECK_EQ(tenure_in_use(cx, T_LEAF), length / 2);
    CHECK_EQ(tenure_in_use(cx, T_CHUNK), 0);
    CHECK_EQ(mark_calls[T_NODE], length / 2);
}

int main(int argc, char **argv) {
    long length = argc > 1 ? atol(argv[1]) : 1000000;
    test_only_permanent_objects();
    test_frees_unreachable();
    test_cycle();
    test_container_ring();
    test_many_permanent_pools();
    test_mark_null_and_permanent();
    test_young_reference_of_singleton();
    test_reuse_of_older_pools();
    test_periodic_collection_is_bounded();
    test_long_chain(length);
    return check_finish("test_major");
}
