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
/* Called once by the collector tables of each library a program loads, with
   the library's run and the function that reports two runs: the first
   context made calls the report of the first run and aborts when libraries
   of two kelvarn runs are loaded. */
void  GC_register_run(const char *run, void (*report)(const char *first, const char *other));
/*
 * A walk over a value (show, tlvencode, isequal) keeps what grows with the
 * nesting on the heap and tells the engine of every object it enters and
 * leaves. Values are trees, and the objects of a tree's walk are distinct,
 * so a walk that has entered more objects than the context can hold is over
 * a value that shares objects or holds itself (the bound is taken once, at
 * the first look, so that what the walk itself allocates in the context,
 * such as the text it prints, does not move it): from there on the walk keeps
 * the objects on its path in a set, and GC_WALK_ENTER is 1 for an object
 * entered again while it is on the path (the walk would never end; the
 * caller says so and stops). A tree pays one count and one comparison per
 * object.
 */
struct GC_walk {
        struct GC_context *cx;
        size_t visits;          /* the objects entered */
        size_t limit;           /* past this many, look closer */
        int bounded;            /* limit is the bound of the objects the context held */
        const void **path;      /* an open-addressed set of the objects on the path, once needed */
        size_t path_cap, path_n;
};
#define GC_WALK_FIRST_LIMIT ((size_t)1 << 16)
int   GC_walk_check(struct GC_walk *w, const void *obj);
void  GC_walk_left(struct GC_walk *w, const void *obj);
void  GC_walk_free(struct GC_walk *w);
/* A walk begins and ends in every call of a method that walks a value,
 * shallow or deep, so both are here to be inlined: the set of the path is
 * only made past GC_WALK_FIRST_LIMIT objects. */
static inline void
GC_walk_init(struct GC_walk *w, struct GC_context *cx)
{
        w->cx = cx;
        w->visits = 0;
        w->limit = GC_WALK_FIRST_LIMIT;
        w->bounded = 0;
        w->path = NULL;
        w->path_cap = 0;
        w->path_n = 0;
}
static inline void
GC_walk_end(struct GC_walk *w)
{
        if (w->path != NULL)
                GC_walk_free(w);
}
/* Before walking into `obj` (not NULL): 1 when the walk is inside it already. */
#define GC_WALK_ENTER(w, obj) (++(w)->visits > (w)->limit && GC_walk_check((w), (obj)))
/* After leaving `obj`. */
#define GC_WALK_LEAVE(w, obj) \
    do { \
        if ((w)->path != NULL) \
            GC_walk_left((w), (obj)); \
    } while (0)
/* An upper bound of the objects the context holds: one per byte of its pools. */
size_t GC_object_bound(struct GC_context *cx);
#endif /* !GCENGINE_H_INCLUDED */
