/* The C side of the memory engine benchmark: one object graph built on the
 * engine (young allocation, promotion by a minor collection, marking by a
 * major one) and the same graph built with malloc and freed with free. */
#ifndef BENCH_GC_H_INCLUDED
#define BENCH_GC_H_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

struct GC_context;
struct BNode;
struct BRoot;

struct GC_context *bench_context(void);
/* The context's permanent root, which holds one node reference. */
struct BRoot *bench_root(struct GC_context *cx);
/* Stores `tree` into the root, with the write barrier. */
void bench_hang(struct GC_context *cx, struct BRoot *root, struct BNode *tree);
/* A complete binary tree of 2^depth - 1 young nodes. */
struct BNode *bench_young_tree(struct GC_context *cx, int depth);
/* Bytes of all tenure pools of the context. */
long bench_tenure_bytes(struct GC_context *cx);

struct BNode *bench_malloc_tree(int depth);
void bench_free_tree(struct BNode *tree);

void bench_minor(struct GC_context *cx);
void bench_major(struct GC_context *cx);

#ifdef __cplusplus
}
#endif

#endif
