/* Free pools after a minor collection: as many of them as the promotions
 * took fresh pages for give their pages back to the system, beyond a
 * reserve of GC_RESERVE_MIN, so that a collection leaves the engine holding
 * no more memory than before it. The pools of what a program drops stay for
 * its next build; a program that builds and drops about as much each round
 * keeps its pools, and its memory stays flat. */
#include "GCengine.c"
#include "gc_test.h"

#if defined __linux__
#include <sys/mman.h>
#include <unistd.h>

/* Pages of the pool that are in memory. */
static long pages_in_memory(struct GC_pool_header *pool) {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    unsigned char in[GC_POOL_SIZE / 512];
    size_t i, n = GC_POOL_SIZE / page;
    long count = 0;
    if (n > sizeof in || mincore(pool, GC_POOL_SIZE, in) != 0)
        return -1;
    for (i = 0; i < n; i++)
        count += in[i] & 1;
    return count;
}
#define HAVE_MINCORE 1
#else
#define HAVE_MINCORE 0
#endif

/* The pages that the reserve may hold beyond what a collection started with. */
#define RESERVE_PAGES (GC_RESERVE_MIN * (long)(GC_POOL_SIZE / 4096))

/* Pages of all pools that are in memory (0 where that cannot be told). */
static long engine_pages(struct GC_context *cx) {
#if HAVE_MINCORE
    struct GC_poolpool_control_block *pp;
    long pages = 0;
    int i;
    for (pp = cx->poolpool_head; pp != NULL; pp = pp->next_poolpool)
        for (i = 1; i < GC_NPOOL_IN_POOLPOOL; i++)
            pages += pages_in_memory(pp->pools[i]);
    return pages;
#else
    (void)cx;
    return 0;
#endif
}

#define LEAVES_PER_POOL ((long)(POOL_AREA / (2 * sizeof(int) + ROUNDUP(sizeof(struct Leaf), 2 * sizeof(int)))))

/* Young leaves, dropped at once, that fill `pools` young pools beyond the
 * first. */
static void build_garbage(struct GC_context *cx, long pools) {
    long i;
    for (i = 0; i < pools * LEAVES_PER_POOL; i++)
        new_leaf(cx, (int)i);
}

/* A young list of `count` nodes that replaces the one that `r` holds. */
static void build_list(struct GC_context *cx, struct Root *r, long count) {
    struct Node *head = NULL;
    long i;
    for (i = 0; i < count; i++)
        head = new_node(cx, NULL, head, i);
    set_root_node(cx, r, head);
}

/* Free pools that hold their pages, and free pools given back (whose pages
 * are checked to be gone where that can be told). */
static void count_free_pools(struct GC_context *cx, long *in_memory, long *given_back) {
    struct GC_poolpool_control_block *pp;
    int i;
    *in_memory = *given_back = 0;
    for (pp = cx->poolpool_head; pp != NULL; pp = pp->next_poolpool)
        for (i = 1; i < GC_NPOOL_IN_POOLPOOL; i++) {
            if (GC_FREE_IN_MEMORY(pp, i))
                ++*in_memory;
            if (GC_bitvector_get(pp->pool_inuse, GC_GIVEN_BACK(i)) == 0)
                continue;
            ++*given_back;
            CHECK(GC_bitvector_get(pp->pool_inuse, i) == 0);
#if HAVE_MINCORE && defined GC_GIVE_BACK
            CHECK_EQ(pages_in_memory(pp->pools[i]), 0);
#endif
        }
}

/* After the collection the engine holds no more pages than before it, but
 * for those of the reserve. */
static void test_collection_holds_no_more_memory(void) {
    const struct {
        long garbage_pools; /* young pools of objects dropped at once */
        long kept_nodes;    /* young nodes that the collection promotes */
        int gives_back;     /* whether pools go back */
    } cases[] = {
        {100, 0, 0},     /* a dropped build: its pools stay for the next one */
        {0, 300000, 1},  /* a kept build: its young pools go back as its copy grows */
        {50, 300000, 1},
        {0, 20000, 0},   /* the copy's fresh pools do not pass the reserve */
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        struct GC_context *cx = new_context();
        struct Root *r = new_root(cx);
        long young, pages, in_memory, given_back;
        build_garbage(cx, cases[c].garbage_pools);
        build_list(cx, r, cases[c].kept_nodes);
        young = list_length(cx->pool_for_young) - 1;
        pages = engine_pages(cx);
        GC_do_minor(cx);
        count_free_pools(cx, &in_memory, &given_back);
        CHECK(engine_pages(cx) <= pages + RESERVE_PAGES);
        CHECK_EQ(tenure_in_use(cx, T_NODE), cases[c].kept_nodes);
#ifdef GC_GIVE_BACK
        if (cases[c].gives_back) {
            CHECK(given_back > 0);
            CHECK(in_memory >= GC_RESERVE_MIN && in_memory < young);
        } else {
            CHECK_EQ(given_back, 0);
            CHECK_EQ(in_memory, young);
        }
#else
        CHECK_EQ(given_back, 0);
#endif
        CHECK_EQ(cx->free_resident, in_memory);
    }
}

/* Pools given back serve again, for young and tenure objects. */
static void test_given_back_pools_serve_again(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    struct Node *n;
    long i, in_memory, given_back, count = 300000;
    build_list(cx, r, count);
    GC_do_minor(cx);
    build_list(cx, r, count);
    GC_do_major(cx);
    for (n = r->node, i = count - 1; n != NULL && i >= 0; n = n->right, i--)
        if (n->value != i || !is_tenure(n, T_NODE))
            break;
    CHECK(n == NULL && i == -1);
    CHECK_EQ(tenure_in_use(cx, T_NODE), count);
    count_free_pools(cx, &in_memory, &given_back);
    CHECK_EQ(cx->free_resident, in_memory);
}

static long poolpools(struct GC_context *cx) {
    struct GC_poolpool_control_block *pp;
    long n = 0;
    for (pp = cx->poolpool_head; pp != NULL; pp = pp->next_poolpool)
        n++;
    return n;
}

/* Rounds of replacing a large list and a major collection: once the tenure
 * pools hold the live list and the one it replaces (the third round),
 * neither the pools nor their pages grow. */
static void test_build_and_drop_stays_flat(void) {
    struct GC_context *cx = new_context();
    struct Root *r = new_root(cx);
    long round, pools_settled = 0, pages_settled = 0, count = 100000;
    for (round = 0; round < 10; round++) {
        build_list(cx, r, count);
        GC_do_major(cx);
        CHECK_EQ(tenure_in_use(cx, T_NODE), count);
        if (round == 2) {
            pools_settled = poolpools(cx);
            pages_settled = engine_pages(cx);
        } else if (round > 2) {
            CHECK_EQ(poolpools(cx), pools_settled);
            CHECK(engine_pages(cx) <= pages_settled);
        }
    }
}

int main(void) {
    test_collection_holds_no_more_memory();
    test_given_back_pools_serve_again();
    test_build_and_drop_stays_flat();
    return check_finish("test_reserve");
}
