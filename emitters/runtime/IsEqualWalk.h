/*
 * The walk behind isequal (<Type>_isequal). Two values are compared
 * together, pair by pair. Down to GC_ISEQUAL_DIRECT_DEPTH levels, a type's
 * direct function (<Type>_isequal_direct) compares a pair and calls those of
 * the nested pairs that differ as pointers, at one level more. Below that,
 * a nested pair is compared by the loop of GC_isequal_from: the pairs still
 * to compare wait as frames on a stack of the walk's own (in the walk itself
 * first, on the heap once it outgrows that), and the loop runs each pair's
 * step, so the C stack that a comparison takes does not grow with the
 * nesting of the values. A step compares what it can at once (tags,
 * integers, strings) and pushes the nested pairs that differ; a list's step
 * becomes a cursor over its elements. Direct functions, steps and the loop
 * return 1 to go on (equal so far), 0 when the values differ, and -1 when
 * the first value holds itself (the walk guard of the engine,
 * GC_WALK_ENTER, told so): the comparison then reports and aborts.
 */
#include "GCengine.h"
struct GC_isequal;
struct GC_isequal_frame {
        int (*step)(struct GC_isequal *q, struct GC_isequal_frame *f);
        void *x, *y;            /* the pair; a cursor's current chunks */
        int xi, yi, left;       /* a cursor's places in them, the elements left */
};
struct GC_isequal {
        struct GC_context *cx;
        struct GC_isequal_frame *top, *end, *stack;
        const char *name;       /* the public function, for the report */
        struct GC_walk walk;
        struct GC_isequal_frame first[32];
};
typedef int GC_isequal_step_t(struct GC_isequal *q, struct GC_isequal_frame *f);
typedef int GC_isequal_direct_t(struct GC_isequal *q, void *x, void *y, unsigned int depth);
#define GC_ISEQUAL_DIRECT_DEPTH 64
/* Compares x and y by `direct` (of their type): 1 equal, 0 not. */
int GC_isequal_run(struct GC_context *cx, const char *name, GC_isequal_direct_t *direct, void *x, void *y);
/* Compares the pair (x, y) by `step` and the loop, and the pairs it pushes. */
int GC_isequal_from(struct GC_isequal *q, GC_isequal_step_t *step, void *x, void *y);
/* The comparison of the nested pair (a, b) by a direct function at `depth`. */
#define GC_ISEQUAL_NESTED(q, depth, direct, step, a, b) \
    ((depth) < GC_ISEQUAL_DIRECT_DEPTH ? direct((q), (a), (b), (depth) + 1) : GC_isequal_from((q), (step), (a), (b)))
void GC_isequal_grow(struct GC_isequal *q);
int GC_isequal_leave_later(struct GC_isequal *q, void *obj);
/* Pushes the pair (a, b) to be compared by `s`. */
#define GC_ISEQUAL_PUSH(q, s, a, b) \
    do { \
        if ((q)->top == (q)->end) \
            GC_isequal_grow(q); \
        (q)->top->step = (s); \
        (q)->top->x = (a); \
        (q)->top->y = (b); \
        (q)->top++; \
    } while (0)
/* Before the pairs of obj's fields or elements are pushed: 1 when the walk
 * is inside obj already; when the walk guard watches obj, obj is left when
 * the pairs pushed after this are done. */
#define GC_ISEQUAL_ENTER(q, obj) \
    (GC_WALK_ENTER(&(q)->walk, (obj)) ? 1 : (q)->walk.held == (const void *)(obj) ? GC_isequal_leave_later((q), (obj)) : 0)
