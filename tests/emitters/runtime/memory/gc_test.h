/*
 * Shared by the engine's C tests. A test includes GCengine.c itself (so it
 * sees the engine's structures and file-local functions) and then this file,
 * which stands in for what a generated library adds: the tag enumeration,
 * the objects' structures, their copy and mark callbacks in the form the
 * generated ones take, and the two callback tables.
 */
#ifndef GC_TEST_H_INCLUDED
#define GC_TEST_H_INCLUDED

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

enum Tags {
    GC_tag_base, /* no object's tag */
    T_NODE,      /* two references and a number */
    T_LEAF,      /* no reference */
    T_CHUNK,     /* a container chunk: ring links and reference elements */
    T_ROOT,      /* permanent holder of references */
    T_BYTE,      /* allocated with size 0 */
    T_MAX = T_BYTE
};

struct Node {
    struct Node *left;
    struct Node *right;
    long value;
};

struct Leaf {
    int value;
};

#define CHUNK_ELEMS 4
struct Chunk {
    struct Chunk *next;
    struct Chunk *prev;
    int chunk_num;
    struct Leaf *elem[CHUNK_ELEMS];
};

struct Root {
    struct Node *node;
    struct Chunk *chunk;
    struct Leaf *leaf;
};

/* How often the engine called each tag's callbacks. */
static long copy_calls[T_MAX + 1];
static long mark_calls[T_MAX + 1];

static void reset_calls(void) {
    memset(copy_calls, 0, sizeof copy_calls);
    memset(mark_calls, 0, sizeof mark_calls);
}

static void GCcopyNode(struct GC_context *cx, void *p) {
    struct Node *cardobj = (struct Node *)p;
    copy_calls[T_NODE]++;
    GC_copy(cx, (void **)&cardobj->left);
    GC_copy(cx, (void **)&cardobj->right);
}
static void GCmarkNode(struct GC_context *cx, void *p) {
    struct Node *cardobj = (struct Node *)p;
    mark_calls[T_NODE]++;
    GC_mark(cx, (void *)cardobj->left);
    GC_mark(cx, (void *)cardobj->right);
}
static void GCcopyLeaf(struct GC_context *cx, void *p) {
    (void)cx, (void)p;
    copy_calls[T_LEAF]++;
}
static void GCmarkLeaf(struct GC_context *cx, void *p) {
    (void)cx, (void)p;
    mark_calls[T_LEAF]++;
}
static void GCcopyChunk(struct GC_context *cx, void *p) {
    struct Chunk *cardobj = (struct Chunk *)p;
    int i;
    copy_calls[T_CHUNK]++;
    GC_copy(cx, (void **)&cardobj->next);
    GC_copy(cx, (void **)&cardobj->prev);
    for (i = 0; i < cardobj->chunk_num; i++)
        GC_copy(cx, (void **)&cardobj->elem[i]);
}
static void GCmarkChunk(struct GC_context *cx, void *p) {
    struct Chunk *cardobj = (struct Chunk *)p;
    int i;
    mark_calls[T_CHUNK]++;
    GC_mark(cx, (void *)cardobj->next);
    GC_mark(cx, (void *)cardobj->prev);
    for (i = 0; i < cardobj->chunk_num; i++)
        GC_mark(cx, (void *)cardobj->elem[i]);
}
static void GCcopyRoot(struct GC_context *cx, void *p) {
    struct Root *cardobj = (struct Root *)p;
    copy_calls[T_ROOT]++;
    GC_copy(cx, (void **)&cardobj->node);
    GC_copy(cx, (void **)&cardobj->chunk);
    GC_copy(cx, (void **)&cardobj->leaf);
}
static void GCmarkRoot(struct GC_context *cx, void *p) {
    struct Root *cardobj = (struct Root *)p;
    mark_calls[T_ROOT]++;
    GC_mark(cx, (void *)cardobj->node);
    GC_mark(cx, (void *)cardobj->chunk);
    GC_mark(cx, (void *)cardobj->leaf);
}
static void GCcopyByte(struct GC_context *cx, void *p) {
    (void)cx, (void)p;
    copy_calls[T_BYTE]++;
}
static void GCmarkByte(struct GC_context *cx, void *p) {
    (void)cx, (void)p;
    mark_calls[T_BYTE]++;
}

static GCcopyfunc_t test_copyfuncs[] = {0, GCcopyNode, GCcopyLeaf, GCcopyChunk, GCcopyRoot, GCcopyByte};
static GCmarkfunc_t test_markfuncs[] = {0, GCmarkNode, GCmarkLeaf, GCmarkChunk, GCmarkRoot, GCmarkByte};

/* The contexts stay reachable from here, as a program's would, so that leak
 * checkers see the engine's memory as in use (external, so that no store
 * into it is optimised away). */
struct GC_context *test_contexts[64];
static int test_context_count;

static struct GC_context *new_context(void) {
    struct GC_context *cx = GC_context_new(T_MAX, test_copyfuncs, test_markfuncs);
    if (test_context_count < (int)(sizeof test_contexts / sizeof test_contexts[0]))
        test_contexts[test_context_count++] = cx;
    return cx;
}

/* Constructors as the generated `new` and `getroot` write them. */
static struct Node *new_node(struct GC_context *cx, struct Node *left, struct Node *right, long value) {
    struct Node *x = (struct Node *)GC_alloc_young(cx, (int)T_NODE, sizeof(struct Node));
    x->left = left;
    x->right = right;
    x->value = value;
    return x;
}
static struct Leaf *new_leaf(struct GC_context *cx, int value) {
    struct Leaf *x = (struct Leaf *)GC_alloc_young(cx, (int)T_LEAF, sizeof(struct Leaf));
    x->value = value;
    return x;
}
static struct Root *new_root(struct GC_context *cx) {
    struct Root *x = (struct Root *)GC_alloc_permanent(cx, (int)T_ROOT, sizeof(struct Root));
    x->node = NULL;
    x->chunk = NULL;
    x->leaf = NULL;
    return x;
}

/* Stores with the write barrier, as the generated setters do. */
static void set_root_node(struct GC_context *cx, struct Root *r, struct Node *n) {
    r->node = n;
    GC_add_card(cx, r, n);
}
static void set_node_right(struct GC_context *cx, struct Node *x, struct Node *n) {
    x->right = n;
    GC_add_card(cx, x, n);
}

static struct GC_pool_header *pool_of(const void *obj) {
    return (struct GC_pool_header *)GC_GET_POOLADDR(obj);
}

static int list_length(const struct GC_pool_header *pool) {
    int n = 0;
    for (; pool != NULL; pool = pool->next_pool)
        n++;
    return n;
}

/* Allocated (or, during a major collection, marked) chunks of a tag. */
static long tenure_in_use(struct GC_context *cx, int tag) {
    long n = 0;
    struct GC_pool_header *pool;
    int i;
    for (pool = cx->for_tag[tag].pool; pool != NULL; pool = pool->next_pool)
        for (i = 0; i < pool->n_chunks; i++)
            if (GC_bitvector_get((unsigned *)((char *)pool + GC_POOL_HEADER_SIZE), i) != 0)
                n++;
    return n;
}

static int is_tenure(const void *obj, int tag) {
    return pool_of(obj)->tag == tag;
}

/* Bytes behind a pool header, and per platform the sizes the engine's
 * layout gives (i386 and LP64). */
#define POOL_AREA ((size_t)GC_POOL_SIZE - GC_POOL_HEADER_SIZE)
#define ILP32 (sizeof(void *) == 4)

_Static_assert(sizeof(void *) != 4 || sizeof(struct GC_pool_header) == 28, "i386 pool header");
_Static_assert(sizeof(void *) != 4 || GC_POOL_HEADER_SIZE == 32, "i386 pool header size");
_Static_assert(sizeof(void *) != 4 || sizeof(struct GC_poolpool_control_block) == 80, "i386 control block");
_Static_assert(sizeof(void *) != 8 || sizeof(int) != 4 || GC_POOL_HEADER_SIZE == 64, "LP64 pool header size");
_Static_assert(GC_NPOOL_IN_POOLPOOL == 16, "pools per poolpool");

#endif
