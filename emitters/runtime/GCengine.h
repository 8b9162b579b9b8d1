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
#endif /* !GCENGINE_H_INCLUDED */
