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
/* The place where the text reader keeps, per context, what it reuses from
   one read to the next (NULL until its first read). */
void **GC_reader_slot(struct GC_context *cx);
void  GC_copy(struct GC_context *cx, void **field);
/* Called once by the collector tables of each library a program loads, with
   the library's run and the function that reports two runs: the first
   context made calls the report of the first run and aborts when libraries
   of two kelvarn runs are loaded. */
void  GC_register_run(const char *run, void (*report)(const char *first, const char *other));
/*
 * Misuse of the library (a NULL where a function needs an object, a
 * context, a text or a function) stops the program in every build, NDEBUG
 * included: GC_stop writes "<function>: <what>" and a newline to standard
 * error with one system call, allocating nothing, and aborts.
 */
void  GC_stop(const char *function, const char *what) __attribute__((noreturn, cold));
#define GC_REQUIRE(cond, function, what) \
    do { \
        if (__builtin_expect(!(cond), 0)) \
            GC_stop((function), (what)); \
    } while (0)
/*
 * A walk over a value (show, tlvencode, isequal) keeps what grows with the
 * nesting on the heap and tells the engine of the objects it enters and
 * leaves. Values are trees, or share objects without holding themselves,
 * and then no object is entered again while the walk is inside it; a value
 * that holds itself makes a walk that never ends, which does. The guard
 * watches one object of the path at a time (`held`): the object entered at
 * the first look, after GC_WALK_FIRST_LIMIT objects, and again each time
 * the count of objects entered doubles; and, whenever the watched object is
 * left, the next one entered. An endless walk comes back, after a fixed
 * number of objects, into an object that stays on its path, and once the
 * doubled counts leave it room for that turn it watches such an object and
 * is told GC_WALK_ENTER 1 on its next turn: the caller says so and stops.
 * So a value that holds itself is found after a number of objects
 * proportional to the walk up to it, whatever else the context holds, and
 * the guard allocates nothing. A walk pays one count and two comparisons
 * per object it enters, one comparison per object it leaves.
 */
struct GC_walk {
        size_t visits;          /* the objects entered */
        size_t limit;           /* past this many, GC_walk_check looks */
        size_t mark;            /* the next count at which the watch moves on */
        const void *held;       /* the object on the path being watched, or NULL */
};
#define GC_WALK_FIRST_LIMIT ((size_t)1 << 16)
int   GC_walk_check(struct GC_walk *w, const void *obj);
/* A walk begins and ends in every call of a method that walks a value,
 * shallow or deep, so both are here to be inlined. */
static inline void
GC_walk_init(struct GC_walk *w, struct GC_context *cx)
{
        (void)cx;
        w->visits = 0;
        w->limit = GC_WALK_FIRST_LIMIT;
        w->mark = GC_WALK_FIRST_LIMIT;
        w->held = NULL;
}
static inline void
GC_walk_end(struct GC_walk *w)
{
        (void)w;
}
/* Before walking into `obj` (not NULL): 1 when the walk is inside it already. */
#define GC_WALK_ENTER(w, obj) \
    (++(w)->visits > (w)->limit ? GC_walk_check((w), (obj)) : (const void *)(obj) == (w)->held)
/* After leaving `obj`: a watched object that is left is watched no more,
 * and the next object entered is watched instead. */
#define GC_WALK_LEAVE(w, obj) \
    do { \
        if ((const void *)(obj) == (w)->held) { \
            (w)->held = NULL; \
            (w)->limit = (w)->visits; \
        } \
    } while (0)
#endif /* !GCENGINE_H_INCLUDED */
