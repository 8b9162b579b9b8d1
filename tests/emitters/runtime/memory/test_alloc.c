/* Poolpools, pools and object allocation of the generated engine. */
#include <stdlib.h>

/* Declared before the engine is included so that the macro routes the engine's malloc calls here. */
static void *test_malloc(size_t size);
#define malloc test_malloc
#include "GCengine.c"
#undef malloc
#include "gc_test.h"

/* A poolpool block can be placed at a chosen offset from a 64 KB boundary. */
static long next_poolpool_offset = -1; /* -1: the C library's malloc */
/* Each placed block stays reachable here. At most 16 poolpools are placed this way; later ones
   come from plain malloc. */
static void *arenas[16];
static int arena_count;

/* Only a poolpool request with a pending offset is redirected. It is served from a block aligned
   to GC_POOL_SIZE and one pool larger than asked, so the address offset bytes past the boundary
   still has GC_POOLPOOL_SIZE bytes behind it. The offset is consumed, so it places just this one
   poolpool. */
static void *test_malloc(size_t size) {
    if (size == GC_POOLPOOL_SIZE && next_poolpool_offset >= 0 && arena_count < 16) {
        char *arena = aligned_alloc(GC_POOL_SIZE, GC_POOLPOOL_SIZE + GC_POOL_SIZE);
        long offset = next_poolpool_offset;
        next_poolpool_offset = -1;
        arenas[arena_count++] = arena;
        return arena + offset;
    }
    return malloc(size);
}

static void test_poolpool_placement(void) {
    const long cb = (long)sizeof(struct GC_poolpool_control_block);
    const struct {
        long offset;
        int at_base; /* control block at the raw base, else behind pool 15 */
    } cases[] = {
        {0, 1},
        {0xA010, 1},
        {GC_POOL_SIZE - cb - 16, 1}, /* the nearest to pool 1 that malloc's alignment allows */
        {GC_POOL_SIZE - cb, 0},      /* it would end exactly where pool 1 starts */
        {0xFFD0, 0},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        struct GC_context *cx;
        struct GC_poolpool_control_block *pp;
        char *raw, *upper;
        int i;
        next_poolpool_offset = cases[c].offset;
        cx = new_context();
        pp = cx->poolpool_head;
        raw = pp->GC_poolpool_raw_base_addr;
        /* upper is the pool boundary at or below raw, and pool i starts i pools above it. Pool 0
           would therefore begin before raw, or at raw when the offset is 0, and it is not used. */
        upper = raw - cases[c].offset;
        CHECK_EQ((size_t)raw % GC_POOL_SIZE, cases[c].offset);
        /* The control block sits at the raw base when it fits before pool 1, and otherwise behind
           pool 15. For offset 0xA010 the gap up to pool 1 is 0x5FF0 bytes; for 0xFFD0 it is only
           0x30 bytes. */
        if (cases[c].at_base)
            CHECK((char *)pp == raw);
        else
            CHECK((char *)pp == upper + GC_POOLPOOL_SIZE);
        /* inside the raw block and outside every pool */
        CHECK((char *)pp >= raw && (char *)(pp + 1) <= raw + GC_POOLPOOL_SIZE);
        /* The block must end before pool 1 starts or begin after pool 15, so it overlaps none of
           the pools. */
        CHECK((char *)(pp + 1) <= upper + GC_POOL_SIZE || (char *)pp >= upper + GC_POOLPOOL_SIZE);
        CHECK(pp->pools[0] == NULL);
        for (i = 1; i < GC_NPOOL_IN_POOLPOOL; i++) {
            CHECK((char *)pp->pools[i] == upper + (long)i * GC_POOL_SIZE);
            CHECK(pp->pools[i]->poolpool == pp);
            CHECK_EQ(pp->pools[i]->pool_ix_in_poolpool, i);
        }
        CHECK((char *)pp->pools[15] + GC_POOL_SIZE <= raw + GC_POOLPOOL_SIZE);
        CHECK(cx->poolpool_tail == pp && pp->next_poolpool == NULL && pp->prev_poolpool == NULL);
    }
}

static void test_fresh_context(void) {
    struct GC_context *cx = new_context();
    struct GC_poolpool_control_block *pp = cx->poolpool_head;
    struct GC_pool_header *kinds[3];
    int i;
    /* A new context takes pools 1, 2 and 3 of its first poolpool for the card table, the young
       pool and the permanent pool. pool_inuse 0xF marks those three and index 0 as taken. */
    kinds[0] = cx->card_table;
    kinds[1] = cx->pool_for_young;
    kinds[2] = cx->for_tag[0].pool;
    CHECK_EQ(cx->max_tagno, T_MAX);
    CHECK_EQ(pp->pool_inuse[0], 0xF);
    for (i = 0; i < 3; i++) {
        CHECK(kinds[i] == pp->pools[i + 1]);
        CHECK(kinds[i]->next_pool == NULL);
        CHECK_EQ(kinds[i]->tag, 0);
        CHECK_EQ(kinds[i]->n_chunks, 0);
        CHECK(kinds[i]->pool_area_start == (char *)kinds[i] + GC_POOL_HEADER_SIZE);
    }
    /* Only the permanent pool starts with chunk_size 1; the card table and the young pool keep 0.
       test_slots_per_pool reads this value to tell which kind of pool it was given. */
    CHECK_EQ(cx->card_table->chunk_size, 0);
    CHECK_EQ(cx->pool_for_young->chunk_size, 0);
    CHECK_EQ(cx->for_tag[0].pool->chunk_size, 1);
    /* A tenure tag has no pool until its first promotion, and no tag has a singleton yet. */
    for (i = 1; i <= T_MAX; i++) {
        CHECK(cx->for_tag[i].pool == NULL);
        CHECK(GC_get_singleton(cx, i, 8) == NULL);
    }
}

/* Young and permanent pools fill with slots back to back; the object that
 * does not fit goes to a new pool at the head of the list. */
static void test_slots_per_pool(void) {
    /* A slot holds the two ints for tag and size plus the body rounded up to 8. Size 9 gives body
       9, rounded to 16, so 24 in all; size 0 is stored as body 1 and takes 16. */
    const struct {
        size_t size;
        int bodysize;
        size_t slot;
        int per_pool_ilp32;
        int per_pool_lp64;
    } cases[] = {
        {0, 1, 16, 4094, 4092},
        {1, 1, 16, 4094, 4092},
        {8, 8, 16, 4094, 4092},
        {9, 9, 24, 2729, 2728},
        {16, 16, 24, 2729, 2728},
        {128, 128, 136, 481, 481},
        {65464, 65464, 65472, 1, 1},
    };
    size_t c;
    int permanent;
    for (permanent = 0; permanent <= 1; permanent++) {
        for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
            struct GC_context *cx = new_context();
            struct GC_pool_header *first = permanent ? cx->for_tag[0].pool : cx->pool_for_young;
            struct GC_pool_header *head;
            /* per_pool is how many slots fit behind the header. A 16-byte slot fits 4094 times
               behind the 32-byte i386 header and 4092 times behind the 64-byte LP64 one. */
            int per_pool = ILP32 ? cases[c].per_pool_ilp32 : cases[c].per_pool_lp64;
            char *obj = NULL, *prev = NULL;
            int i;
            for (i = 0; i < per_pool; i++) {
                prev = obj;
                obj = permanent ? GC_alloc_permanent(cx, T_LEAF, cases[c].size)
                                : GC_alloc_young(cx, T_LEAF, cases[c].size);
                if (i == 0)
                    CHECK(obj == (char *)first + GC_POOL_HEADER_SIZE + 2 * sizeof(int));
                else
                    CHECK_EQ(obj - prev, cases[c].slot);
            }
            CHECK(pool_of(obj) == first);
            /* The tag and the stored body size are the two ints just in front of the object. */
            CHECK_EQ(((int *)obj)[-2], T_LEAF);
            CHECK_EQ(((int *)obj)[-1], cases[c].bodysize);
            /* pool_area_start is the next free byte, so the bytes from it to the pool's end are
               what the full pool has left over. */
            CHECK_EQ((char *)first + GC_POOL_SIZE - first->pool_area_start,
                          POOL_AREA - (size_t)per_pool * cases[c].slot);
            /* One more object no longer fits, so it goes to a new pool pushed at the head of the
               list. */
            obj = permanent ? GC_alloc_permanent(cx, T_LEAF, cases[c].size)
                            : GC_alloc_young(cx, T_LEAF, cases[c].size);
            head = permanent ? cx->for_tag[0].pool : cx->pool_for_young;
            CHECK(head != first && head->next_pool == first);
            CHECK(obj == (char *)head + GC_POOL_HEADER_SIZE + 2 * sizeof(int));
            CHECK_EQ(head->chunk_size, permanent ? 1 : 0);
        }
    }
}

static void test_largest_object(void) {
    struct GC_context *cx = new_context();
    /* These are the LARGEST_BODY values: the area behind each platform's header less the two ints. */
    size_t largest = ILP32 ? 65496 : 65464;
    char *a = GC_alloc_young(cx, T_LEAF, largest);
    char *b = GC_alloc_young(cx, T_LEAF, 1);
    CHECK(pool_of(a) == pool_of(b)->next_pool);
    /* The largest body fills its pool exactly, so the next object, even one of one byte, needs a
       new pool. */
    CHECK(pool_of(a)->pool_area_start == (char *)pool_of(a) + GC_POOL_SIZE);
    memset(a, 0x5a, largest); /* the whole body lies inside the pool */
}

static void test_singletons(void) {
    struct GC_context *cx = new_context();
    void *first, *second;
    /* GC_get_singleton returns the newest permanent object of a tag and looks no further. */
    CHECK(GC_get_singleton(cx, T_ROOT, sizeof(struct Root)) == NULL);
    first = GC_alloc_permanent(cx, T_ROOT, sizeof(struct Root));
    CHECK(GC_get_singleton(cx, T_ROOT, sizeof(struct Root)) == first);
    CHECK(GC_get_singleton(cx, T_NODE, sizeof(struct Node)) == NULL);
    /* A second object of the tag replaces the first as the singleton, but the first stays
       allocated in its pool. */
    second = GC_alloc_permanent(cx, T_ROOT, sizeof(struct Root));
    CHECK(second != first);
    CHECK(GC_get_singleton(cx, T_ROOT, sizeof(struct Root)) == second);
    CHECK_EQ(((int *)first)[-2], T_ROOT); /* the first one stays in its pool */
}

static void test_young_test_and_tags(void) {
    struct GC_context *cx = new_context();
    void *young = GC_alloc_young(cx, T_NODE, sizeof(struct Node));
    void *perm = GC_alloc_permanent(cx, T_ROOT, sizeof(struct Root));
    void *tenure = GC_alloc_tenure(cx, T_CHUNK, sizeof(struct Chunk));
    char *pool = (char *)pool_of(tenure);
    CHECK(GC_object_is_young(young) == 1);
    CHECK(GC_object_is_young(perm) == 0);
    CHECK(GC_object_is_young(tenure) == 0);
    CHECK_EQ(GC_GETTAG(young), T_NODE);
    CHECK_EQ(GC_GETTAG(perm), T_ROOT);
    CHECK_EQ(GC_GETTAG(tenure), T_CHUNK);
    /* GC_GET_POOLADDR rounds an address down to its pool boundary: the pool's last byte maps to
       this pool, and the byte after it maps to the next pool. */
    CHECK(GC_GET_POOLADDR(pool) == pool);
    CHECK(GC_GET_POOLADDR(pool + GC_POOL_SIZE - 1) == pool);
    CHECK(GC_GET_POOLADDR(pool + GC_POOL_SIZE) == pool + GC_POOL_SIZE);
}

/* Chunk counts of tenure pools: the i386 rows are the engine's worked
 * example; the LP64 ones follow from its 64-byte pool header. */
static void test_tenure_layout(void) {
    /* The counts fill a pool exactly. On i386 with size 4, 15879 chunks need 497 bit words (1988
       bytes), and 32 + 1988 + 15879 * 4 = 65536. On LP64, 64 + 496 * 4 + 15872 * 4 = 65536. */
    const struct {
        size_t size;
        int ilp32, lp64;
    } cases[] = {
        {0, 58224, 58196},   {1, 58224, 58196}, {4, 15879, 15872}, {8, 8062, 8058},
        {11, 5888, 5885},    {12, 5402, 5399},  {100, 654, 653},   {128, 511, 511},
        {2046, 32, 31},      {2047, 31, 31},    {65468, 1, 1},
    };
    size_t c;
    struct GC_context *cx = new_context();
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        struct GC_pool_header *pool;
        size_t chunk = cases[c].size == 0 ? 1 : cases[c].size;
        int n = ILP32 ? cases[c].ilp32 : cases[c].lp64;
        unsigned *bits;
        int w;
        /* Each call pushes a new T_LEAF pool with another chunk size at the head of the list, and
           the checks read that head pool. */
        GC_pool_alloc(cx, T_LEAF, cases[c].size);
        pool = cx->for_tag[T_LEAF].pool;
        bits = (unsigned *)((char *)pool + GC_POOL_HEADER_SIZE);
        CHECK_EQ(pool->tag, T_LEAF);
        CHECK_EQ(pool->chunk_size, chunk);
        CHECK_EQ(pool->n_chunks, n);
        /* Chunks are packed against the pool's end, and the bit words follow the header. */
        CHECK(pool->pool_area_start == (char *)pool + GC_POOL_SIZE - (size_t)n * chunk);
        /* bit words and chunks do not overlap */
        CHECK((char *)(bits + DIV_ROUNDUP(n, UINT_BIT)) <= pool->pool_area_start);
        for (w = 0; w < (int)DIV_ROUNDUP(n, UINT_BIT); w++)
            CHECK(bits[w] == 0);
    }
}

/* Pools come from the newest poolpool, lowest free index first; a full
 * poolpool makes a new one at the head of the list. */
static void test_pool_order(void) {
    struct GC_context *cx = new_context();
    struct GC_poolpool_control_block *first = cx->poolpool_head, *second;
    struct GC_pool_header *p4, *p9;
    int i;
    /* Pools 1 to 3 belong to the context, so these 12 calls take indexes 4 to 15 in order. */
    for (i = 4; i <= 15; i++) {
        GC_pool_alloc(cx, T_LEAF, 4);
        CHECK(cx->for_tag[T_LEAF].pool == first->pools[i]);
    }
    p4 = first->pools[4];
    p9 = first->pools[9];
    CHECK(cx->poolpool_head == first);
    /* The first poolpool is full now. A new poolpool is made at the head, and its pool 1 is handed
       out. */
    GC_pool_alloc(cx, T_LEAF, 4);
    second = cx->poolpool_head;
    CHECK(second != first);
    CHECK(cx->for_tag[T_LEAF].pool == second->pools[1]);
    CHECK(first->prev_poolpool == second && second->next_poolpool == first);
    CHECK(cx->poolpool_tail == first);
    /* a free pool of the older poolpool waits until the newer one is full */
    GC_pool_free(cx, p9);
    GC_pool_free(cx, p4);
    CHECK(GC_bitvector_get(first->pool_inuse, 4) == 0);
    GC_pool_alloc(cx, T_NODE, sizeof(struct Node));
    CHECK(cx->for_tag[T_NODE].pool == second->pools[2]);
    for (i = 3; i <= 15; i++)
        GC_pool_alloc(cx, T_NODE, sizeof(struct Node));
    CHECK(cx->for_tag[T_NODE].pool == second->pools[15]);
    GC_pool_alloc(cx, T_NODE, sizeof(struct Node));
    CHECK(cx->for_tag[T_NODE].pool == p4);
    CHECK(p4->poolpool == first && p4->pool_ix_in_poolpool == 4);
    CHECK_EQ(p4->tag, T_NODE);
    GC_pool_alloc(cx, T_NODE, sizeof(struct Node));
    CHECK(cx->for_tag[T_NODE].pool == p9);
}

/* Promotions take chunk 0, 1, 2, ...; a full head pool leads to a new pool. */
static void test_tenure_chunks(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *pool;
    char *chunk;
    int i, n;
    /* The first promotion of a tag makes the tag's pool and takes chunk 0, which starts at
       pool_area_start. */
    chunk = GC_alloc_tenure(cx, T_NODE, sizeof(struct Node));
    pool = cx->for_tag[T_NODE].pool;
    n = pool->n_chunks;
    CHECK(chunk == pool->pool_area_start);
    for (i = 1; i < n; i++) {
        chunk = GC_alloc_tenure(cx, T_NODE, sizeof(struct Node));
        /* Only the first misplaced chunk is reported, not every one after it. */
        if (chunk != pool->pool_area_start + (size_t)i * sizeof(struct Node)) {
            CHECK(chunk == pool->pool_area_start + (size_t)i * sizeof(struct Node));
            break;
        }
    }
    CHECK(chunk + sizeof(struct Node) == (char *)pool + GC_POOL_SIZE);
    /* Every chunk bit is set, so the search finds no free chunk and the next promotion makes a new
       pool. */
    CHECK(GC_bitvector_search_first0((unsigned *)((char *)pool + GC_POOL_HEADER_SIZE), n) == -1);
    chunk = GC_alloc_tenure(cx, T_NODE, sizeof(struct Node));
    CHECK(cx->for_tag[T_NODE].pool != pool && cx->for_tag[T_NODE].pool->next_pool == pool);
    CHECK(chunk == cx->for_tag[T_NODE].pool->pool_area_start);
    CHECK_EQ(tenure_in_use(cx, T_NODE), n + 1);
    /* size 0 takes chunks of one byte */
    chunk = GC_alloc_tenure(cx, T_BYTE, 0);
    CHECK_EQ(pool_of(chunk)->chunk_size, 1);
    CHECK(GC_alloc_tenure(cx, T_BYTE, 0) == chunk + 1);
}

/* A pool taken again for tenure objects gets clear bits; its chunks keep
 * the bytes they held. */
static void test_reused_pool_is_clear(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *second_young;
    unsigned *bits;
    int i, w;
    /* No root holds these young objects. Their 8-byte bodies take 16-byte slots, so this many fill
       more than two young pools, and the first extra young pool takes index 4. */
    for (i = 0; i < 2 * 4092 + 10; i++)
        memset(GC_alloc_young(cx, T_LEAF, 8), 0xff, 8);
    second_young = cx->pool_for_young->next_pool;
    CHECK(second_young != NULL && second_young->next_pool != NULL);
    /* The minor collection gives the extra young pools back and keeps one young pool in the list. */
    GC_do_minor(cx);
    CHECK(cx->pool_for_young->next_pool == NULL);
    GC_pool_alloc(cx, T_LEAF, 4);
    /* Index 4 is free again and is the lowest, so the new tenure pool is one that young objects
       filled with 0xff. */
    CHECK(cx->for_tag[T_LEAF].pool == cx->poolpool_head->pools[4]);
    bits = (unsigned *)((char *)cx->for_tag[T_LEAF].pool + GC_POOL_HEADER_SIZE);
    for (w = 0; w < (int)DIV_ROUNDUP(cx->for_tag[T_LEAF].pool->n_chunks, UINT_BIT); w++)
        CHECK(bits[w] == 0);
    /* The pool's last byte lies in the chunk area, where the last young body was written. Only the
       bit words are cleared, not the chunks. */
    CHECK(((unsigned char *)cx->for_tag[T_LEAF].pool)[GC_POOL_SIZE - 1] == 0xff);
}

int main(void) {
    /* test_poolpool_placement uses up its last offset, so every later test gets its poolpools from
       the C library's malloc. */
    test_poolpool_placement();
    test_fresh_context();
    test_slots_per_pool();
    test_largest_object();
    test_singletons();
    test_young_test_and_tags();
    test_tenure_layout();
    test_pool_order();
    test_tenure_chunks();
    test_reused_pool_is_clear();
    return check_finish("test_alloc");
}
