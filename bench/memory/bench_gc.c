/* The engine is compiled into this file so that the benchmark can count its
 * pools; everything else goes through its interface. */
#include "GCengine.c"

#include "bench_gc.h"

/* Tags start at 1 and index copyfuncs and markfuncs; T_MAX is passed to GC_context_new as the
   highest tag. */
enum { T_NODE = 1, T_ROOT = 2, T_MAX = T_ROOT };

/* Three words per node; only left and right are followed by the callbacks, value is never traced. */
struct BNode {
    struct BNode *left;
    struct BNode *right;
    long value;
};

struct BRoot {
    struct BNode *tree;
};

/* Collector callbacks as the generated ones read. */
static void GCcopyNode(struct GC_context *cx, void *p) {
    struct BNode *cardobj = (struct BNode *)p;
    /* GC_copy takes the field's address so it can rewrite it to the object's new place, while
       GC_mark below only needs the pointer's value. */
    GC_copy(cx, (void **)&cardobj->left);
    GC_copy(cx, (void **)&cardobj->right);
}
static void GCmarkNode(struct GC_context *cx, void *p) {
    struct BNode *cardobj = (struct BNode *)p;
    GC_mark(cx, (void *)cardobj->left);
    GC_mark(cx, (void *)cardobj->right);
}
static void GCcopyRoot(struct GC_context *cx, void *p) {
    struct BRoot *cardobj = (struct BRoot *)p;
    GC_copy(cx, (void **)&cardobj->tree);
}
static void GCmarkRoot(struct GC_context *cx, void *p) {
    struct BRoot *cardobj = (struct BRoot *)p;
    GC_mark(cx, (void *)cardobj->tree);
}

/* Entry 0 is unused because no object has tag 0; entries 1 and 2 line up with T_NODE and T_ROOT. */
static GCcopyfunc_t copyfuncs[] = {0, GCcopyNode, GCcopyRoot};
static GCmarkfunc_t markfuncs[] = {0, GCmarkNode, GCmarkRoot};

struct GC_context *bench_context(void) {
    return GC_context_new(T_MAX, copyfuncs, markfuncs);
}

struct BRoot *bench_root(struct GC_context *cx) {
    /* An existing singleton is reused, so every call on one context returns the same root. */
    struct BRoot *x = (struct BRoot *)GC_get_singleton(cx, T_ROOT, sizeof(struct BRoot));
    if (x != NULL)
        return x;
    x = (struct BRoot *)GC_alloc_permanent(cx, T_ROOT, sizeof(struct BRoot));
    x->tree = NULL;
    return x;
}

void bench_hang(struct GC_context *cx, struct BRoot *root, struct BNode *tree) {
    root->tree = tree;
    /* The card tells the collector that this permanent root now refers to `tree`, so a minor
       collection reaches the young tree through it. */
    GC_add_card(cx, root, tree);
}

struct BNode *bench_young_tree(struct GC_context *cx, int depth) {
    struct BNode *x;
    if (depth == 0)
        return NULL;
    /* Depth d gives 2^d - 1 nodes; depth 2 makes one node with two leaf nodes whose children are
       NULL. */
    x = (struct BNode *)GC_alloc_young(cx, T_NODE, sizeof(struct BNode));
    x->left = bench_young_tree(cx, depth - 1);
    x->right = bench_young_tree(cx, depth - 1);
    x->value = depth;
    return x;
}

long bench_tenure_bytes(struct GC_context *cx) {
    long pools = 0;
    int tag;
    struct GC_pool_header *pool;
    /* Counts the pools on each tag's list from 1 to max_tagno; three pools yield 3 * GC_POOL_SIZE
       bytes. */
    for (tag = 1; tag <= cx->max_tagno; tag++)
        for (pool = cx->for_tag[tag].pool; pool != NULL; pool = pool->next_pool)
            pools++;
    return pools * GC_POOL_SIZE;
}

struct BNode *bench_malloc_tree(int depth) {
    struct BNode *x;
    if (depth == 0)
        return NULL;
    x = (struct BNode *)malloc(sizeof(struct BNode));
    if (x == NULL)
        abort();
    x->left = bench_malloc_tree(depth - 1);
    x->right = bench_malloc_tree(depth - 1);
    x->value = depth;
    return x;
}

void bench_free_tree(struct BNode *tree) {
    if (tree == NULL)
        return;
    /* Children go first, since their pointers are read from `tree` before it is freed. */
    bench_free_tree(tree->left);
    bench_free_tree(tree->right);
    free(tree);
}

void bench_minor(struct GC_context *cx) { GC_do_minor(cx); }
void bench_major(struct GC_context *cx) { GC_do_major(cx); }
