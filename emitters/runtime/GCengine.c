#include <stddef.h>
#include <limits.h>
#include <string.h>
#include <strings.h> /* ffs() */
#include <stdlib.h> /* malloc() */
#include <assert.h>
#include <sys/uio.h> /* writev(), for GC_stop() */
#include "GCengine.h"
#include "GCapi.h"
#if defined GC_ENGINE_TEST || defined GC_BITVECTOR_TEST
#include <stdio.h>
#endif
/* Every object of a library defines its own such function first, so that a
   linker that meets the objects of two kelvarn runs names the rule first. */
void kelvarn_link_one_library_per_program_GCengine(void);
void kelvarn_link_one_library_per_program_GCengine(void) {}
#define GC_POOLPOOL_SIZE_LOG2 20  /* 1MB */
#define GC_POOLPOOL_SIZE (1 << GC_POOLPOOL_SIZE_LOG2)
#define GC_NPOOL_IN_POOLPOOL (GC_POOLPOOL_SIZE / GC_POOL_SIZE)
#define DIV_ROUNDUP(x, y) (((x) + (y) - 1) / (y))
#define ROUNDUP(x, y) (DIV_ROUNDUP((x), (y)) * (y))
#define UINT_BIT (sizeof(unsigned int) * CHAR_BIT)
struct GC_context;
struct GC_poolpool_control_block;
struct GC_pool_header;
struct GC_data_for_tag {
        struct GC_pool_header *pool;
        void *singleton;
        struct GC_pool_header *search_pool; /* tenure chunks are searched from here on; newer pools are full */
        int search_word; /* the bit words of search_pool before this one are full */
};
struct GC_context {
        struct GC_poolpool_control_block *poolpool_head;
        struct GC_poolpool_control_block *poolpool_tail;
        struct GC_poolpool_control_block *poolpool_free; /* no poolpool newer than this one has a free pool */
        struct GC_pool_header *card_table;
        int max_tagno;
        const GCcopyfunc_t *GCcopyfuncs; /* GCcopyfuncs[max_tagno + 1]; */
        const GCmarkfunc_t *GCmarkfuncs; /* GCmarkfuncs[max_tagno + 1]; */
        struct GC_pool_header *pool_for_young;
        int free_resident; /* free pools that have been used and hold their pages (GC_FREE_IN_MEMORY) */
        long pools_fresh; /* pools taken that had to fault their pages in: never used before, or given back */
        void **mark_stack; /* marked tenure objects whose mark callback is still due */
        size_t mark_stack_size;
        size_t mark_stack_depth;
        void *reader; /* what the text reader keeps from one read to the next (its stack) */
        void *walk; /* what the walks keep from one deep walk to the next (their frames) */
        const char *collection; /* the public function collecting, for its messages */
        struct GC_data_for_tag for_tag[1 /* + max_tagno: variable len */];
};
struct GC_poolpool_control_block {
        struct GC_poolpool_control_block *next_poolpool;
        struct GC_poolpool_control_block *prev_poolpool;
        void *GC_poolpool_raw_base_addr;
        unsigned pool_inuse[DIV_ROUNDUP(2 * GC_NPOOL_IN_POOLPOOL, UINT_BIT)]; /* and GC_GIVEN_BACK bits */
        struct GC_pool_header *pools[GC_NPOOL_IN_POOLPOOL];
};
struct GC_pool_header {
        int tag; /* must be located at the beginning of this structure */
        int chunk_size;
        struct GC_pool_header *next_pool;
        char *pool_area_start; /* if young or cardtable, points to freearea; NULL until first used */
        int n_chunks;
        struct GC_poolpool_control_block *poolpool;
        int pool_ix_in_poolpool;
};
#if defined __unix__
#include <sys/mman.h> /* madvise() */
#endif
/*
 * How a free pool's pages go back to the system: Linux drops them at once;
 * elsewhere MADV_FREE lets the system take them when it needs them.
 */
#if defined __linux__ && defined MADV_DONTNEED
#define GC_GIVE_BACK MADV_DONTNEED
#elif defined MADV_FREE
#define GC_GIVE_BACK MADV_FREE
#endif
#define GC_RESERVE_MIN 16 /* free pools in memory that a minor collection never gives back */
/* the bit of pool_inuse that is set while free pool pool_ix has given its pages back, header included */
#define GC_GIVEN_BACK(pool_ix) (GC_NPOOL_IN_POOLPOOL + (pool_ix))
/*
 * Bit bit_ix of the pool_inuse bits of poolpool ppcb, read in place: more
 * calls of GC_bitvector_get would keep compilers at -O from inlining it into
 * GC_mark.
 */
#define GC_POOLPOOL_BIT(ppcb, bit_ix) \
        (((ppcb)->pool_inuse[(unsigned)(bit_ix) / UINT_BIT] >> ((unsigned)(bit_ix) % UINT_BIT)) & 1u)
/* free pool pool_ix of poolpool ppcb has been used and still holds its pages */
#define GC_FREE_IN_MEMORY(ppcb, pool_ix) \
        (GC_POOLPOOL_BIT(ppcb, pool_ix) == 0 && GC_POOLPOOL_BIT(ppcb, GC_GIVEN_BACK(pool_ix)) == 0 \
         && (ppcb)->pools[pool_ix]->pool_area_start != NULL)
#define GC_POOL_HEADER_SIZE  ROUNDUP(sizeof(struct GC_pool_header), 32)
static void
GC_bitvector_clear(unsigned *bitvector, int bits)
{
        int i;
        for (i = 0; i < (int)DIV_ROUNDUP(bits, UINT_BIT); i++)
                bitvector[i] = 0;
}
static int
GC_bitvector_get(unsigned *bitvector, int bit_ix)
{
        return (int)(bitvector[(unsigned)bit_ix / UINT_BIT] & (1u << ((unsigned)bit_ix % UINT_BIT)));
}
static void
GC_bitvector_set(unsigned *bitvector, int bit_ix)
{
        bitvector[(unsigned)bit_ix / UINT_BIT] |= 1u << ((unsigned)bit_ix % UINT_BIT);
}
static void
GC_bitvector_unset(unsigned *bitvector, int bit_ix)
{
        bitvector[(unsigned)bit_ix / UINT_BIT] &= ~(1u << ((unsigned)bit_ix % UINT_BIT));
}
static int
GC_bitvector_search_first0(unsigned *bitvector, int bits)
{
        int result;
        int ffsresult;
        unsigned bitpattern;
        result = 0;
        while (result < bits) {
                bitpattern = *bitvector++;
                ffsresult = ffs((int)~bitpattern);
                if (ffsresult != 0) {
                        result += ffsresult - 1;
                        return result < bits ? result : -1;
                }
                result += (int)UINT_BIT;
        }
        return -1;
}
#ifdef GC_BITVECTOR_TEST
void
bitvector_test(int size, int pos1, int pos2, int pos3, int pos4, int pos5)
{
        unsigned int bitvec1[DIV_ROUNDUP(size, 32) + 1];
        unsigned int bitvec2[DIV_ROUNDUP(size, 32)];
        int i;
        /* fill */
        for (i = 0; i < DIV_ROUNDUP(size, 32); i++)
                bitvec1[i] = bitvec2[i] = (unsigned int)rand();
        /* clear */
        bitvec1[pos1 / 32] = 0xffffffff;
        GC_bitvector_clear(bitvec1, pos1);
        for (i = 0; i <= (pos1 - 1) / 32; i++)
                assert(bitvec1[i] == 0);
        for (i = pos1 / 32 + 1; i < DIV_ROUNDUP(size, 32); i++)
                assert(bitvec1[i] == bitvec2[i]);
        /* set and get */
        GC_bitvector_set(bitvec1, pos2);
        assert(bitvec1[pos2 / 32] == 1u << (pos2 % 32));
        assert(GC_bitvector_get(bitvec1, pos2) != 0);
        if (pos2 != 0)
                assert(GC_bitvector_get(bitvec1, pos2 - 1) == 0);
        if (pos2 < size - 1)
                assert(GC_bitvector_get(bitvec1, pos2 + 1) == 0);
        if (pos1 > 0 && pos2 != 0)
                assert(GC_bitvector_search_first0(bitvec1, size) == 0);
        /* search */
        for (i = 0; i < pos3 / 32; i++)
                bitvec1[i] = 0xffffffff;
        bitvec1[pos3 / 32] = 0xffffffff & ~(1u << (pos3 % 32));
        bitvec1[pos3 / 32 + 1] = 0x1;
        assert(GC_bitvector_search_first0(bitvec1, size) == pos3);
        GC_bitvector_set(bitvec1, pos3);
        assert(GC_bitvector_search_first0(bitvec1, 98 * 32 - 5) == pos4);
        GC_bitvector_set(bitvec1, pos4);
        assert(GC_bitvector_search_first0(bitvec1, 98 * 32 - 5) == pos4 + 1);
        /* unset */
        GC_bitvector_unset(bitvec1, pos5);
        assert(bitvec1[pos5 / 32] == (0xffffffff & ~(1u << (pos5 % 32))));
        assert(GC_bitvector_search_first0(bitvec1, size) == pos5);
}
int main()
{
        int i;
        int size, pos1, pos2, pos3, pos4, pos5;
        for (i = 0; i < 100000; i++) {
                size = (double)rand() * 256 / RAND_MAX + 100;
                pos1 = ((double)rand() * (size - 2) - 1) / RAND_MAX + 2;
                pos2 = ((double)rand() * (pos1 - 2) - 1) / RAND_MAX;
                if (pos2 < 0)
                        pos2 = 0; /* pos1 == 1 and a draw near RAND_MAX: no negative bit index */
                pos3 = ((double)rand() * (size - 1) - 1) / RAND_MAX + 1;
                pos4 = (pos3 / 32 + 1) * 32 + 1;
                pos5 = ((double)rand() * pos3 - 1) / RAND_MAX;
                printf("try#%d: size=%d, pos1=%d, pos2=%d, pos3=%d, pos4=%d, pos5=%d\n",
                       i, size, pos1, pos2, pos3, pos4, pos5);
                bitvector_test(size, pos1, pos2, pos3, pos4, pos5);
        }
        printf("GC_bitvector TEST OK\n");
        return 0;
}
#endif /* GC_BITVECTOR_TEST */
/* proto type */
/*
 * Where memory runs out for the engine's own structures (the context, a
 * block of pools, the mark stack), the process ends with "<function>: out
 * of memory" (GC_stop, which allocates nothing), <function> being the
 * engine's function that the library or the program called: `name` below.
 */
static void GC_poolpool_alloc(struct GC_context *cx, const char *name);
static void GC_pool_alloc(struct GC_context *cx, int tag, size_t size); /* in a collection */
static void GC_pool_alloc_for_card_table(struct GC_context *cx, const char *name);
static void GC_pool_alloc_for_young(struct GC_context *cx, const char *name);
static void GC_pool_alloc_for_permanent(struct GC_context *cx, const char *name);
/* The runs of the libraries loaded: the first one registered with its
   report, and the first other one. The calls of all libraries reach one copy
   of the engine (the one the dynamic linker binds to), so a shared object and
   another run's archive or shared object meet here. */
static const char *GC_run_first, *GC_run_other;
static void (*GC_run_report)(const char *first, const char *other);
void
GC_register_run(const char *run, void (*report)(const char *first, const char *other))
{
        if (GC_run_first == NULL) {
                GC_run_first = run;
                GC_run_report = report;
        } else if (GC_run_other == NULL && strcmp(GC_run_first, run) != 0) {
                GC_run_other = run;
        }
}
static void
GC_check_one_run(void)
{
        if (GC_run_other == NULL)
                return;
        GC_run_report(GC_run_first, GC_run_other);
        abort();
}
struct GC_context *
GC_context_new(int max_tagno,
               GCcopyfunc_t copyfuncs[ /* max_tagno+1 */ ],
               GCmarkfunc_t markfuncs[ /* max_tagno+1 */ ])
{
        struct GC_context *cx;
        size_t size;
        int i;
        assert(max_tagno > 0);
        assert(copyfuncs != NULL);
        assert(markfuncs != NULL);
        GC_check_one_run();
        size = sizeof(struct GC_context) + sizeof(struct GC_data_for_tag) * max_tagno;
        cx = malloc(size);
        if (cx == NULL)
                GC_stop("GC_context_new", "out of memory");
        cx->poolpool_head = NULL;
        cx->poolpool_tail = NULL;
        cx->poolpool_free = NULL;
        cx->card_table = NULL;
        cx->max_tagno = max_tagno;
        cx->GCcopyfuncs = copyfuncs;
        cx->GCmarkfuncs = markfuncs;
        cx->pool_for_young = NULL;
        cx->free_resident = 0;
        cx->pools_fresh = 0;
        cx->mark_stack = NULL;
        cx->mark_stack_size = 0;
        cx->mark_stack_depth = 0;
        cx->reader = NULL;
        cx->walk = NULL;
        cx->collection = "GC_do_minor";
        for (i = 0; i <= max_tagno; i++) {
                cx->for_tag[i].pool = NULL;
                cx->for_tag[i].singleton = NULL;
                cx->for_tag[i].search_pool = NULL;
                cx->for_tag[i].search_word = 0;
        }
        GC_poolpool_alloc(cx, "GC_context_new");
        cx->poolpool_tail = cx->poolpool_head;
        GC_pool_alloc_for_card_table(cx, "GC_context_new");
        GC_pool_alloc_for_young(cx, "GC_context_new");
        GC_pool_alloc_for_permanent(cx, "GC_context_new");
        return cx;
}
static void
GC_poolpool_alloc(struct GC_context *cx, const char *name)
{
        void *pp_raw_base_addr;
        size_t raw_base, raw_base_lowerbits, raw_base_upperbits;
        struct GC_poolpool_control_block *ppcb;
        int i, n_pools;
        pp_raw_base_addr = malloc(GC_POOLPOOL_SIZE);
        if (pp_raw_base_addr == NULL)
                GC_stop(name, "out of memory");
        raw_base = (size_t)pp_raw_base_addr;
        raw_base_lowerbits = raw_base & (size_t)(GC_POOL_SIZE - 1);
        raw_base_upperbits = raw_base & ~(size_t)(GC_POOL_SIZE - 1);
        n_pools = GC_NPOOL_IN_POOLPOOL - 1;
        /* the control block goes before pool 1 when it fits there, else behind pool 15 */
        if (raw_base_lowerbits + sizeof(struct GC_poolpool_control_block) < GC_POOL_SIZE) {
                ppcb = (struct GC_poolpool_control_block *)pp_raw_base_addr;
        } else {
                size_t ppcb_addr;
                ppcb_addr = raw_base_upperbits + GC_POOL_SIZE * (n_pools + 1);
                ppcb = (struct GC_poolpool_control_block *)ppcb_addr;
        }
        ppcb->GC_poolpool_raw_base_addr = pp_raw_base_addr;
        GC_bitvector_clear(ppcb->pool_inuse, 2 * GC_NPOOL_IN_POOLPOOL);
        GC_bitvector_set(ppcb->pool_inuse, 0); /* pool #0 is never used */
        ppcb->pools[0] = NULL;
        for (i = 1; i <= n_pools; i++) {
                void *pooladdr;
                struct GC_pool_header *pool;
                pooladdr = (void *)(raw_base_upperbits + GC_POOL_SIZE * i);
                pool = (struct GC_pool_header *)pooladdr;
                ppcb->pools[i] = pool;
                pool->tag = 0;
                pool->chunk_size = 0;
                pool->next_pool = NULL;
                pool->pool_area_start = NULL;
                pool->n_chunks = 0;
                pool->poolpool = ppcb;
                pool->pool_ix_in_poolpool = i;
        }
        ppcb->next_poolpool = cx->poolpool_head;
        ppcb->prev_poolpool = NULL;
        if (ppcb->next_poolpool != NULL)
                ppcb->next_poolpool->prev_poolpool = ppcb;
        cx->poolpool_head = ppcb;
        cx->poolpool_free = ppcb;
}
static void
GC_pool_alloc_aux(struct GC_context *cx, int tag, size_t size, struct GC_pool_header **pool_header_p,
                  const char *name)
{
        struct GC_poolpool_control_block *ppcb;
        struct GC_pool_header *pool;
        int pool_ix;
        int restsize, chunkchunk_size, n_chunkchunks, n_chunks;
        pool_ix = -1;
        /* the newest poolpool with a free pool: the search starts at poolpool_free */
        for (ppcb = cx->poolpool_free; ppcb != NULL; ppcb = ppcb->next_poolpool) {
                pool_ix = GC_bitvector_search_first0(ppcb->pool_inuse, GC_NPOOL_IN_POOLPOOL);
                if (pool_ix >= 0)
                        break;
        }
        cx->poolpool_free = ppcb;
        if (ppcb == NULL) {
                GC_poolpool_alloc(cx, name);
                ppcb = cx->poolpool_head;
                pool_ix = GC_bitvector_search_first0(ppcb->pool_inuse, GC_NPOOL_IN_POOLPOOL);
        }
        GC_bitvector_set(ppcb->pool_inuse, pool_ix);
        pool = ppcb->pools[pool_ix];
        if (GC_POOLPOOL_BIT(ppcb, GC_GIVEN_BACK(pool_ix)) != 0) {
                /* its header went back to the system with its other pages */
                GC_bitvector_unset(ppcb->pool_inuse, GC_GIVEN_BACK(pool_ix));
                pool->poolpool = ppcb;
                pool->pool_ix_in_poolpool = pool_ix;
                cx->pools_fresh++;
        } else if (pool->pool_area_start != NULL) {
                cx->free_resident--;
        } else {
                cx->pools_fresh++;
        }
        if (tag == 0) {
                pool->tag = 0;
                pool->chunk_size = (int)size;
                pool->pool_area_start = (char *)pool + GC_POOL_HEADER_SIZE;
                pool->n_chunks = 0;
        } else {
                if (size == 0)
                        size = 1;
                pool->tag = tag;
                pool->chunk_size = (int)size;
                /* chunkchunk: UINT_BIT chunks and the bit word that holds their bits */
                restsize = GC_POOL_SIZE - (int)GC_POOL_HEADER_SIZE;
                chunkchunk_size = (int)size * (int)UINT_BIT + (int)sizeof(unsigned);
                n_chunkchunks = restsize / chunkchunk_size;
                restsize -= n_chunkchunks * chunkchunk_size;
                if (restsize >= (int)sizeof(unsigned))
                        n_chunks = n_chunkchunks * (int)UINT_BIT
                                   + (restsize - (int)sizeof(unsigned)) / (int)size;
                else
                        n_chunks = n_chunkchunks * (int)UINT_BIT;
                pool->pool_area_start = (char *)pool + GC_POOL_SIZE - (size_t)n_chunks * size;
                assert(((char *)pool + GC_POOL_SIZE - pool->pool_area_start) / (ptrdiff_t)size
                       == n_chunks);
                pool->n_chunks = n_chunks;
                GC_bitvector_clear((unsigned *)((char *)pool + GC_POOL_HEADER_SIZE), n_chunks);
        }
        assert(pool->poolpool == ppcb);
        assert(pool->pool_ix_in_poolpool == pool_ix);
        pool->next_pool = *pool_header_p;
        *pool_header_p = pool;
}
static void
GC_pool_alloc(struct GC_context *cx, int tag, size_t size)
{
        assert(tag > 0 && tag <= cx->max_tagno);
        GC_pool_alloc_aux(cx, tag, size, &cx->for_tag[tag].pool, cx->collection);
}
static void
GC_pool_alloc_for_card_table(struct GC_context *cx, const char *name)
{
        GC_pool_alloc_aux(cx, 0, 0, &cx->card_table, name);
}
static void
GC_pool_alloc_for_young(struct GC_context *cx, const char *name)
{
        GC_pool_alloc_aux(cx, 0, 0, &cx->pool_for_young, name);
}
static void
GC_pool_alloc_for_permanent(struct GC_context *cx, const char *name)
{
        GC_pool_alloc_aux(cx, 0, 1, &cx->for_tag[0].pool, name);
}
static void
GC_pool_free(struct GC_context *cx, struct GC_pool_header *pool)
{
        assert(pool != NULL);
        assert(pool->poolpool != NULL);
        assert(pool->pool_ix_in_poolpool != 0);
        assert(GC_bitvector_get(pool->poolpool->pool_inuse, pool->pool_ix_in_poolpool) != 0);
        GC_bitvector_unset(pool->poolpool->pool_inuse, pool->pool_ix_in_poolpool);
        cx->free_resident++;
        /* the freed pool may lie in any poolpool: the next search starts at the newest */
        cx->poolpool_free = cx->poolpool_head;
}
void *
GC_alloc_young(struct GC_context *cx, int tag, size_t size)
{
        struct GC_pool_header *pool;
        char *chunk;
        int bodysize;
        pool = cx->pool_for_young;
        /* a slot must fit into an empty pool */
        if (size > GC_POOL_SIZE - GC_POOL_HEADER_SIZE - sizeof(int) * 2)
                abort();
        bodysize = size == 0 ? 1 : (int)size;
        assert(pool->tag == 0);
        chunk = pool->pool_area_start;
        size = ROUNDUP(bodysize, sizeof(int) * 2) + sizeof(int) * 2;
        if (size > (size_t)((char *)pool + GC_POOL_SIZE - chunk)) {
                GC_pool_alloc_for_young(cx, "GC_alloc_young");
                pool = cx->pool_for_young;
                chunk = pool->pool_area_start;
        }
        pool->pool_area_start += size;
        ((int *)chunk)[0] = tag;
        ((int *)chunk)[1] = bodysize;
        return chunk + sizeof(int) * 2;
}
static void *
GC_alloc_tenure(struct GC_context *cx, int tag, size_t size)
{
        struct GC_pool_header *pool;
        unsigned *bitvector;
        int chunk_ix;
        int word;
        char *chunk;
        assert(tag > 0 && tag <= cx->max_tagno);
        /*
         * The first free chunk of the newest pool that has one: every pool newer
         * than search_pool is full, and so is every bit word of search_pool
         * before search_word, so the search goes on where the last one ended.
         */
        bitvector = NULL;
        chunk_ix = -1;
        word = cx->for_tag[tag].search_word;
        for (pool = cx->for_tag[tag].search_pool; pool != NULL; pool = pool->next_pool, word = 0) {
                assert((size > 0 && (size_t)pool->chunk_size == size) || (size == 0 && pool->chunk_size == 1));
                bitvector = (unsigned *)((char *)pool + GC_POOL_HEADER_SIZE);
                chunk_ix = GC_bitvector_search_first0(bitvector + word, pool->n_chunks - word * (int)UINT_BIT);
                if (chunk_ix >= 0) {
                        chunk_ix += word * (int)UINT_BIT;
                        break;
                }
        }
        if (pool == NULL) {
                GC_pool_alloc(cx, tag, size);
                pool = cx->for_tag[tag].pool;
                assert((size > 0 && (size_t)pool->chunk_size == size) || (size == 0 && pool->chunk_size == 1));
                bitvector = (unsigned *)((char *)pool + GC_POOL_HEADER_SIZE);
                assert(GC_bitvector_get(bitvector, 0) == 0);
                chunk_ix = 0;
        }
        cx->for_tag[tag].search_pool = pool;
        cx->for_tag[tag].search_word = chunk_ix / (int)UINT_BIT;
        chunk = (char *)pool + GC_POOL_SIZE - (size_t)(pool->n_chunks - chunk_ix) * (size_t)pool->chunk_size;
#ifdef GC_ENGINE_TEST
        printf("%p (%p[%d])\n", (void *)chunk, (void *)bitvector, chunk_ix);
#endif
        GC_bitvector_set(bitvector, chunk_ix);
        return chunk;
}
void *
GC_alloc_permanent(struct GC_context *cx, int tag, size_t size)
{
        struct GC_pool_header *pool;
        char *chunk;
        int bodysize;
        void *retval;
        pool = cx->for_tag[0].pool;
        /* a slot must fit into an empty pool */
        if (size > GC_POOL_SIZE - GC_POOL_HEADER_SIZE - sizeof(int) * 2)
                abort();
        bodysize = size == 0 ? 1 : (int)size;
        assert(pool->tag == 0);
        chunk = pool->pool_area_start;
        size = ROUNDUP(bodysize, sizeof(int) * 2) + sizeof(int) * 2;
        if (size > (size_t)((char *)pool + GC_POOL_SIZE - chunk)) {
                GC_pool_alloc_for_permanent(cx, "GC_alloc_permanent");
                pool = cx->for_tag[0].pool;
                chunk = pool->pool_area_start;
        }
        pool->pool_area_start += size;
        ((int *)chunk)[0] = tag;
        ((int *)chunk)[1] = bodysize;
        retval = chunk + sizeof(int) * 2;
        cx->for_tag[tag].singleton = retval;
        return retval;
}
void *
GC_get_singleton(struct GC_context *cx, int tag, size_t size __attribute__((unused)))
{
        return cx->for_tag[tag].singleton;
}
static int
GC_object_is_young(void *obj)
{
        struct GC_pool_header *pool;
        pool = (struct GC_pool_header *)GC_GET_POOLADDR(obj);
        return pool->tag == 0 && pool->chunk_size == 0;
}
void
GC_copy(struct GC_context *cx, void **field)
{
        void *old;
        void *new;
        int tag, size;
#ifndef GC_ENGINE_TEST
        struct GC_pool_header *cardtable;
#endif
        old = *field;
#ifdef GC_ENGINE_TEST
        printf("    GC_copy(%p, %p):", (void *)cx, (void *)field);
#endif
        if (old == NULL || GC_object_is_young(old) == 0) {
#ifdef GC_ENGINE_TEST
                printf("obj %p is not young\n", old);
#endif
                return;
        }
        tag = ((int *)old)[-2];
        size = ((int *)old)[-1];
        if (tag == 0) {
                /* promoted before in this collection: follow the forwarding address */
                new = *(void **)old;
#ifdef GC_ENGINE_TEST
                printf(" T%d size%d: already @%p\n", tag, size, new);
#endif
        } else {
#ifdef GC_ENGINE_TEST
                printf(" T%d, size%d: => ", tag, size);
#endif
                new = GC_alloc_tenure(cx, tag, (size_t)size);
                memcpy(new, old, (size_t)size);
                *(void **)old = new;
                ((int *)old)[-2] = 0;
                /* the copy goes on the card table as GC_add_card puts it */
#ifndef GC_ENGINE_TEST
                cardtable = cx->card_table;
                if (cardtable->pool_area_start >= (char *)cardtable + GC_POOL_SIZE) {
                        GC_pool_alloc_for_card_table(cx, cx->collection);
                        cardtable = cx->card_table;
                }
                *(void **)cardtable->pool_area_start = new;
                cardtable->pool_area_start += sizeof(void *);
#else
                GC_add_card(cx, new, NULL);
#endif
        }
        *field = new;
}
void **
GC_reader_slot(struct GC_context *cx)
{
        return &cx->reader;
}
/* Declared for the library's own files in 00Library.h, which the headers
   a program includes leave out. */
void **GC_walk_slot(struct GC_context *cx);
void **
GC_walk_slot(struct GC_context *cx)
{
        return &cx->walk;
}
void
GC_add_card(struct GC_context *cx, void *card_obj, void *pointed_obj)
{
        struct GC_pool_header *cardtable;
#ifdef GC_ENGINE_TEST
        printf("        GC_add_card(%p, %p, %p): ", (void *)cx, card_obj, pointed_obj);
#endif
        if (GC_object_is_young(card_obj)) {
#ifdef GC_ENGINE_TEST
                printf("#2 is young\n");
#endif
                return;
        }
        if (pointed_obj != NULL && GC_object_is_young(pointed_obj) == 0) {
#ifdef GC_ENGINE_TEST
                printf("#3 is tenure\n");
#endif
                return;
        }
#ifdef GC_ENGINE_TEST
        printf("@%p\n", (void *)cx->card_table->pool_area_start);
#endif
        cardtable = cx->card_table;
        assert(cardtable != NULL);
        if (cardtable->pool_area_start >= (char *)cardtable + GC_POOL_SIZE) {
                GC_pool_alloc_for_card_table(cx, "GC_add_card");
                cardtable = cx->card_table;
        }
        *(void **)cardtable->pool_area_start = card_obj;
        cardtable->pool_area_start += sizeof(void *);
}
/* A minor collection, for the public function `name` */
static void
GC_minor(struct GC_context *cx, const char *name)
{
        struct GC_pool_header *pool;
        struct GC_pool_header *head;
        long fresh, keep;
#ifdef GC_ENGINE_TEST
        struct GC_pool_header *traced = NULL;
#endif
        cx->collection = name;
        /*
         * The card table is worked off as a stack: the newest entry first. The
         * copy that a promotion appends is so scanned next, while it is still in
         * the cache, and the table grows with the depth of the promoted
         * structure, not with the number of its objects. Entries only ever go
         * on the head pool; `pool` is the pool of the last entry taken, and
         * while the head is empty every pool from the head to it is empty.
         */
        fresh = cx->pools_fresh;
        pool = cx->card_table;
        for (;;) {
                void **cardentry;
                void *card;
                int tag;
                head = cx->card_table;
                if (head->pool_area_start > (char *)head + GC_POOL_HEADER_SIZE) {
                        pool = head;
                } else {
                        while (pool != NULL && pool->pool_area_start == (char *)pool + GC_POOL_HEADER_SIZE)
                                pool = pool->next_pool;
                        if (pool == NULL)
                                break;
                }
#ifdef GC_ENGINE_TEST
                if (pool != traced) {
                        printf("\nGC_do_minor: process card_table @ %p\n", (void *)pool);
                        traced = pool;
                }
#endif
                pool->pool_area_start -= sizeof(void *);
                cardentry = (void **)pool->pool_area_start;
                card = *cardentry;
                tag = GC_GETTAG(card);
#ifdef GC_ENGINE_TEST
                printf(" card(@%p < %p): %p, T%d\n", (void *)cardentry, (void *)pool->pool_area_start, card, tag);
#endif
                assert(tag > 0 && tag <= cx->max_tagno);
                (*cx->GCcopyfuncs[tag])(cx, card);
        }
        /* every survivor is copied: the young generation goes but for its first pool */
        pool = cx->pool_for_young;
        while (pool->next_pool != NULL) {
                struct GC_pool_header *next;
                next = pool->next_pool;
                GC_pool_free(cx, pool);
                pool = next;
        }
        cx->pool_for_young = pool;
        pool->pool_area_start = (char *)pool + GC_POOL_HEADER_SIZE;
        pool = cx->card_table;
        while (pool->next_pool != NULL) {
                struct GC_pool_header *next;
                next = pool->next_pool;
                GC_pool_free(cx, pool);
                pool = next;
        }
        cx->card_table = pool;
        pool->pool_area_start = (char *)pool + GC_POOL_HEADER_SIZE;
        /*
         * As many free pools as the promotions took fresh pages for give their
         * pages back to the system, a run of neighbours in one call, so that a
         * collection leaves the engine holding no more memory than before it:
         * the young pools of a large build that is kept go back as its copy
         * grows, while the pools of what a program drops stay for it to build
         * on again without the cost of fresh pages. GC_RESERVE_MIN free pools
         * always stay; the free pools that the search for a pool reaches first
         * are the ones kept.
         */
        fresh = cx->pools_fresh - fresh;
        keep = cx->free_resident - fresh < GC_RESERVE_MIN ? GC_RESERVE_MIN : cx->free_resident - fresh;
#ifndef GC_GIVE_BACK
        (void)keep; /* no way to give pages back here */
#else
        if (cx->free_resident > keep) {
                struct GC_poolpool_control_block *ppcb;
                long skip;
                int i, end;
                skip = keep;
                for (ppcb = cx->poolpool_head; ppcb != NULL && cx->free_resident > keep; ppcb = ppcb->next_poolpool) {
                        for (i = 1; i < GC_NPOOL_IN_POOLPOOL; i = end) {
                                end = i + 1;
                                if (!GC_FREE_IN_MEMORY(ppcb, i))
                                        continue;
                                if (skip > 0) {
                                        skip--;
                                        continue;
                                }
                                while (end < GC_NPOOL_IN_POOLPOOL && cx->free_resident - (end - i) > keep
                                       && GC_FREE_IN_MEMORY(ppcb, end))
                                        end++;
                                madvise(ppcb->pools[i], (size_t)(end - i) * GC_POOL_SIZE, GC_GIVE_BACK);
                                cx->free_resident -= end - i;
                                for (; i < end; i++)
                                        GC_bitvector_set(ppcb->pool_inuse, GC_GIVEN_BACK(i));
                                if (cx->free_resident == keep)
                                        break;
                        }
                }
        }
#endif
}
void
GC_do_minor(struct GC_context *cx)
{
        GC_REQUIRE(cx != NULL, "GC_do_minor", "NULL context");
        GC_minor(cx, "GC_do_minor");
}
void
GC_do_major(struct GC_context *cx)
{
        char *permanent_ptr;
        int i;
        struct GC_pool_header *permanent_pool;
        struct GC_pool_header *pool;
        GC_REQUIRE(cx != NULL, "GC_do_major", "NULL context");
        GC_minor(cx, "GC_do_major");
        /* the chunk bits become mark bits: every tenure chunk counts as free */
        for (i = 1; i <= cx->max_tagno; i++) {
                for (pool = cx->for_tag[i].pool; pool != NULL; pool = pool->next_pool)
                        GC_bitvector_clear((unsigned *)((char *)pool + GC_POOL_HEADER_SIZE), pool->n_chunks);
                cx->for_tag[i].search_pool = cx->for_tag[i].pool;
                cx->for_tag[i].search_word = 0;
        }
        cx->mark_stack_depth = 0;
        /*
         * Every permanent object is a root. GC_mark sets the bit of a newly
         * reached tenure object and pushes it on the mark stack; its callback
         * runs when it is popped, so no chain of references deepens the C stack.
         */
        for (permanent_pool = cx->for_tag[0].pool; permanent_pool != NULL;
             permanent_pool = permanent_pool->next_pool) {
                permanent_ptr = (char *)permanent_pool + GC_POOL_HEADER_SIZE;
                while (permanent_ptr < permanent_pool->pool_area_start) {
                        int *pi = (int *)permanent_ptr;
                        permanent_ptr += sizeof(int) * 2;
                        (*cx->GCmarkfuncs[pi[0]])(cx, (void *)permanent_ptr);
                        while (cx->mark_stack_depth > 0) {
                                void *obj;
                                obj = cx->mark_stack[--cx->mark_stack_depth];
                                (*cx->GCmarkfuncs[((struct GC_pool_header *)GC_GET_POOLADDR(obj))->tag])(cx, obj);
                        }
                        permanent_ptr += ROUNDUP(pi[1], sizeof(int) * 2);
                }
        }
}
void
GC_mark(struct GC_context *cx, void *obj)
{
        struct GC_pool_header *pool;
        int chunk_ix;
        char *bitvector;
        int tag;
        if (obj == NULL)
                return;
        pool = (struct GC_pool_header *)GC_GET_POOLADDR(obj);
        tag = pool->tag;
        if (tag == 0)
                return;
        assert(tag > 0 && tag <= cx->max_tagno);
        chunk_ix = (int)(((char *)obj - pool->pool_area_start) / pool->chunk_size);
        bitvector = (char *)pool + GC_POOL_HEADER_SIZE;
        if (GC_bitvector_get((unsigned *)bitvector, chunk_ix) == 0) {
                GC_bitvector_set((unsigned *)bitvector, chunk_ix);
                if (cx->mark_stack_depth == cx->mark_stack_size) {
                        size_t new_size;
                        void **new_stack;
                        new_size = cx->mark_stack_size == 0 ? 1024 : cx->mark_stack_size * 2;
                        new_stack = realloc(cx->mark_stack, new_size * sizeof(void *));
                        if (new_stack == NULL)
                                GC_stop("GC_do_major", "out of memory");
                        cx->mark_stack = new_stack;
                        cx->mark_stack_size = new_size;
                }
                cx->mark_stack[cx->mark_stack_depth++] = obj;
        }
}
static void
GC_print_poolinfo(const char *headstring, struct GC_pool_header *pool, int tag, int (*printfunc)(const char *, ...))
{
        if (headstring != NULL)
                printfunc("\n%s:  ", headstring);
        else
                printfunc("\nOld T%d%s", tag, tag < 10 ? ": " : ":");
        printfunc("pool@%p (%p->pools[%d]): %d%s, %d*%d, %p\n",
                  (void *)pool, (void *)pool->poolpool, pool->pool_ix_in_poolpool,
                  pool->tag, pool->tag == tag ? "" : "!!",
                  pool->chunk_size, pool->n_chunks, (void *)pool->pool_area_start);
}
static void
GC_print_chunk(int chunk_id, void *ptr, int tag, int size, int (*printfunc)(const char *, ...))
{
        int columnwidth;
        int count;
        int i;
        if (tag >= 0) {
                printfunc("   #%d(%p): T%d, size%d", chunk_id, ptr, tag, size);
                if (tag == 0) {
                        printfunc(": newaddr=%p\n", *(void **)ptr);
                        return;
                }
                columnwidth = 45;
        } else {
                printfunc("   #%d(%p): ", chunk_id, ptr);
                columnwidth = 54;
        }
        if (size % 4 != 0) {
                count = columnwidth / 3;
                if (count > size)
                        count = size;
                for (i = 0; i < count; i++)
                        printfunc(" %02x", (unsigned int)((unsigned char *)ptr)[i]);
        } else {
                count = columnwidth / 9;
                if (count > size / 4)
                        count = size / 4;
                for (i = 0; i < count; i++)
                        printfunc(" %08x", ((unsigned int *)ptr)[i]);
        }
        printfunc("\n");
}
void
GC_print_status(struct GC_context *cx, int (*printfunc)(const char *, ...))
{
        struct GC_pool_header *pool;
        char *p;
        int *pi;
        int i;
        int tag;
        GC_REQUIRE(cx != NULL, "GC_print_status", "NULL context");
        GC_REQUIRE(printfunc != NULL, "GC_print_status", "NULL function");
        for (pool = cx->for_tag[0].pool; pool != NULL; pool = pool->next_pool) {
                GC_print_poolinfo("Perma", pool, 0, printfunc);
                for (p = (char *)pool + GC_POOL_HEADER_SIZE, i = 0; p < pool->pool_area_start; i++) {
                        pi = (int *)p;
                        GC_print_chunk(i, &pi[2], pi[0], pi[1], printfunc);
                        p += sizeof(int) * 2 + ROUNDUP(pi[1], sizeof(int) * 2);
                }
        }
        for (tag = 1; tag <= cx->max_tagno; tag++) {
                for (pool = cx->for_tag[tag].pool; pool != NULL; pool = pool->next_pool) {
                        GC_print_poolinfo(NULL, pool, tag, printfunc);
                        p = pool->pool_area_start;
                        for (i = 0; i < pool->n_chunks; i++, p += pool->chunk_size) {
                                if (GC_bitvector_get((unsigned *)((char *)pool + GC_POOL_HEADER_SIZE), i) != 0)
                                        GC_print_chunk(i, p, -1, pool->chunk_size, printfunc);
                        }
                }
        }
        for (pool = cx->pool_for_young; pool != NULL; pool = pool->next_pool) {
                GC_print_poolinfo("Young", pool, 0, printfunc);
                for (p = (char *)pool + GC_POOL_HEADER_SIZE, i = 0; p < pool->pool_area_start; i++) {
                        pi = (int *)p;
                        GC_print_chunk(i, &pi[2], pi[0], pi[1], printfunc);
                        p += sizeof(int) * 2 + ROUNDUP(pi[1], sizeof(int) * 2);
                }
        }
}
void
GC_stop(const char *function, const char *what)
{
        struct iovec part[4];
        part[0].iov_base = (void *)function;
        part[0].iov_len = strlen(function);
        part[1].iov_base = (void *)": ";
        part[1].iov_len = 2;
        part[2].iov_base = (void *)what;
        part[2].iov_len = strlen(what);
        part[3].iov_base = (void *)"\n";
        part[3].iov_len = 1;
        if (writev(2, part, 4) < 0) {
                /* nothing more can be said */
        }
        abort();
}
