/* Write barrier and minor collection of the generated engine. */
#include "GCengine.c"
#include "gc_test.h"

#define CARDS_PER_POOL ((long)(POOL_AREA / sizeof(void *)))

static long card_entries(struct GC_context *cx) {
    long n = 0;
    struct GC_pool_header *pool;
    for (pool = cx->card_table; pool != NULL; pool = pool->next_pool)
        n += (pool->pool_area_start - ((char *)pool + GC_POOL_HEADER_SIZE)) / (long)sizeof(void *);
    return n;
}

static void *last_card(struct GC_context *cx) {
    return ((void **)cx->card_table->pool_area_start)[-1];
}

static void check_generations_empty(struct GC_context *cx, struct GC_pool_header *young,
                                    struct GC_pool_header *cards) {
    CHECK(cx->pool_for_young == young && young->next_pool == NULL);
    CHECK(young->pool_area_start == (char *)young + GC_POOL_HEADER_SIZE);
    CHECK(cx->card_table == cards && cards->next_pool == NULL);
    CHECK(cards->pool_area_start == (char *)cards + GC_POOL_HEADER_SIZE);
}

enum Kind { NONE, YOUNG, PERM, TENURE };

static void test_write_barrier(void) {
    const struct {
        enum Kind card, pointed;
        int recorded;
    } cases[] = {
        {YOUNG, NONE, 0},   {YOUNG, YOUNG, 0},  {YOUNG, PERM, 0},  {YOUNG, TENURE, 0},
        {PERM, NONE, 1},    {PERM, YOUNG, 1},   {PERM, PERM, 0},   {PERM, TENURE, 0},
        {TENURE, NONE, 1},  {TENURE, YOUNG, 1}, {TENURE, PERM, 0}, {TENURE, TENURE, 0},
    };
    struct GC_context *cx = new_context();
    void *objects[4];
    size_t c;
    objects[NONE] = NULL;
    objects[YOUNG] = new_node(cx, NULL, NULL, 1);
    objects[PERM] = new_root(cx);
    objects[TENURE] = GC_alloc_tenure(cx, T_NODE, sizeof(struct Node));
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        long before = card_entries(cx);
        GC_add_card(cx, objects[cases[c].card], objects[cases[c].pointed]);
        CHECK_EQ(card_entries(cx) - before, cases[c].recorded);
        if (cases[c].recorded)
            CHECK(last_card(cx) == objects[cases[c].card]);
    }
}

/* GC_copy leaves a field alone unless it refers to a young object. */
static void test_copy_of_old_fields(void) {
    struct GC_context *cx = new_context();
    void *values[3];
    int i;
    values[0] = NULL;
    values[1] = new_root(cx);
    values[2] = GC_alloc_tenure(cx, T_LEAF, sizeof(struct Leaf));
    for (i = 0; i < 3; i++) {
        void *field = values[i];
        GC_copy(cx, &field);
        CHECK(field == values[i]);
    }
    CHECK_EQ(card_entries(cx), 0);
    CHECK_EQ(tenure_in_use(cx, T_LEAF), 1);
}

/* A full card table pool makes a new head; the collection drops it again. */
static void test_card_table_pools(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *first = cx->card_table, *young = cx->pool_for_young;
    struct Root *r = new_root(cx);
    long i;
    for (i = 0; i < CARDS_PER_POOL; i++)
        GC_add_card(cx, r, NULL);
    CHECK(cx->card_table == first);
    CHECK(first->pool_area_start == (char *)first + GC_POOL_SIZE);
    GC_add_card(cx, r, NULL);
    CHECK(cx->card_table != first && cx->card_table->next_pool == first);
    CHECK_EQ(card_entries(cx), CARDS_PER_POOL + 1);
    reset_calls();
    GC_do_minor(cx);
    CHECK_EQ(copy_calls[T_ROOT], CARDS_PER_POOL + 1);
    check_generations_empty(cx, young, first);
}

/* Only what the card table reaches is promoted; links follow the copies. */
static void test_promotes_what_cards_reach(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *young = cx->pool_for_young, *cards = cx->card_table;
    struct Root *r = new_root(cx);
    struct Node *c = new_node(cx, NULL, NULL, 3);
    struct Node *b = new_node(cx, c, NULL, 2);
    struct Node *a = new_node(cx, b, NULL, 1);
    struct Node *d = new_node(cx, a, NULL, 4); /* garbage that refers to live objects */
    struct Node *e = new_node(cx, NULL, NULL, 5); /* held by this function only */
    struct Node *n;
    long expect = 1;
    set_root_node(cx, r, a);
    reset_calls();
    GC_do_minor(cx);
    CHECK(r->node != a);
    for (n = r->node; n != NULL; n = n->left, expect++) {
        CHECK(is_tenure(n, T_NODE));
        CHECK_EQ(n->value, expect);
    }
    CHECK_EQ(expect, 4);
    CHECK_EQ(tenure_in_use(cx, T_NODE), 3);
    CHECK_EQ(copy_calls[T_ROOT], 1);
    CHECK_EQ(copy_calls[T_NODE], 3);
    /* the old slots keep the migration mark and the forwarding address */
    CHECK_EQ(((int *)a)[-2], 0);
    CHECK_EQ(GC_GETTAG(a), 0);
    CHECK(*(void **)a == r->node);
    CHECK(*(void **)b == r->node->left);
    CHECK_EQ(((int *)d)[-2], T_NODE);
    CHECK_EQ(((int *)e)[-2], T_NODE);
    check_generations_empty(cx, young, cards);
    /* a second collection finds nothing to do */
    reset_calls();
    GC_do_minor(cx);
    CHECK_EQ(copy_calls[T_ROOT] + copy_calls[T_NODE], 0);
    CHECK_EQ(tenure_in_use(cx, T_NODE), 3);
}

static void test_shared_object_copied_once(void) {
    struct GC_context *cx = new_context();
    struct Root *r1 = new_root(cx), *r2 = new_root(cx);
    struct Node *x = new_node(cx, NULL, NULL, 7);
    set_root_node(cx, r1, x);
    set_root_node(cx, r2, x);
    GC_do_minor(cx);
    CHECK(r1->node == r2->node && r1->node != x);
    CHECK_EQ(r1->node->value, 7);
    CHECK_EQ(tenure_in_use(cx, T_NODE), 1);
}

/* The copies of a long chain append more card entries than one pool holds,
 * while the scan is running. */
static void test_long_chain(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *young = cx->pool_for_young, *cards = cx->card_table;
    struct Root *r = new_root(cx);
    struct Node *head = NULL, *n;
    long i, count = 3 * CARDS_PER_POOL + 5;
    for (i = 0; i < count; i++)
        head = new_node(cx, NULL, head, i);
    set_root_node(cx, r, head);
    GC_do_minor(cx);
    for (n = r->node, i = count - 1; n != NULL; n = n->right, i--) {
        if (!is_tenure(n, T_NODE) || n->value != i) {
            CHECK(is_tenure(n, T_NODE) && n->value == i);
            break;
        }
    }
    CHECK_EQ(i, -1);
    CHECK_EQ(tenure_in_use(cx, T_NODE), count);
    check_generations_empty(cx, young, cards);
}

/* Entries that promotions append to the head pool while the scan is in an
 * older card table pool are processed too. */
static void test_entries_behind_the_scan(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx), *other = new_root(cx);
    struct Node *head = NULL;
    long i, count = 100;
    for (i = 0; i < count; i++)
        head = new_node(cx, NULL, head, i);
    set_root_node(cx, r, head);
    for (i = 1; i < CARDS_PER_POOL; i++)
        GC_add_card(cx, r, NULL);
    for (i = 0; i < 10; i++)
        GC_add_card(cx, other, NULL);
    CHECK_EQ(list_length(cx->card_table), 2);
    reset_calls();
    GC_do_minor(cx);
    CHECK_EQ(copy_calls[T_NODE], count);
    CHECK_EQ(tenure_in_use(cx, T_NODE), count);
    CHECK_EQ(copy_calls[T_ROOT], CARDS_PER_POOL + 10);
}

/* A tenure object written with a young reference is a card of its pool's
 * tag; a permanent one of the tag in its header. */
static void test_tenure_card(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    struct Node *t;
    set_root_node(cx, r, new_node(cx, NULL, NULL, 1));
    GC_do_minor(cx);
    t = r->node;
    set_node_right(cx, t, new_node(cx, NULL, NULL, 2));
    CHECK(last_card(cx) == t);
    reset_calls();
    GC_do_minor(cx);
    CHECK_EQ(copy_calls[T_NODE], 2); /* t, then the copy of its new child */
    CHECK_EQ(copy_calls[T_ROOT], 0);
    CHECK(is_tenure(t->right, T_NODE) && t->right->value == 2);
}

/* All young pools but the first go back to their poolpool. */
static void test_young_pools_released(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *young = cx->pool_for_young, *cards = cx->card_table;
    struct GC_poolpool_control_block *pp = cx->poolpool_head;
    long i;
    for (i = 0; i < 2 * 4094 + 1; i++)
        new_leaf(cx, (int)i);
    CHECK_EQ(list_length(cx->pool_for_young), 3);
    CHECK_EQ(pp->pool_inuse[0], 0x3F);
    GC_do_minor(cx);
    CHECK_EQ(pp->pool_inuse[0], 0xF);
    check_generations_empty(cx, young, cards);
    CHECK(GC_alloc_young(cx, T_LEAF, 4) == (char *)young + GC_POOL_HEADER_SIZE + 2 * sizeof(int));
}

int main(void) {
    test_write_barrier();
    test_copy_of_old_fields();
    test_card_table_pools();
    test_promotes_what_cards_reach();
    test_shared_object_copied_once();
    test_long_chain();
    test_entries_behind_the_scan();
    test_tenure_card();
    test_young_pools_released();
    return check_finish("test_minor");
}
