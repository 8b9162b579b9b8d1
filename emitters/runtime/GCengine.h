#ifndef GCENGINE_H_INCLUDED
#define GCENGINE_H_INCLUDED
#include <stddef.h>
struct GC_context;
#define GC_POOL_SIZE_LOG2     16  /* 64KB */
#define GC_POOL_SIZE     (1 << GC_POOL_SIZE_LOG2)
/*
 * API for auto-generated codes
 */
#define GC_GET_POOLADDR(x) \
    ((void *)((size_t)(x) & ~(size_t)(GC_POOL_SIZE - 1)))
#define GC_GETTAG(x) (*(int *)GC_GET_POOLADDR(x) ? *(int *)GC_GET_POOLADDR(x) \
                      : ((int *)(void *)(x))[-2])
void *GC_alloc_young(struct GC_context *cx, int tag, size_t size);
void *GC_alloc_permanent(struct GC_context *cx, int tag, size_t size);
void *GC_get_singleton(struct GC_context *cx, int tag, size_t size);
void  GC_add_card(struct GC_context *cx, void *card_obj, void *pointed_obj);
void  GC_mark(struct GC_context *cx, void *obj);
void  GC_copy(struct GC_context *cx, void **field);
#endif /* !GCENGINE_H_INCLUDED */
