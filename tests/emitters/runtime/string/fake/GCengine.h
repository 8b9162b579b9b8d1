/*
 * A stand-in for the memory engine's header: the string functions' calls
 * into the engine land in fake_engine.c, which allocates every object with
 * malloc (so the sanitizers see each chunk's bounds) and logs the write
 * barrier and collector calls for the tests to inspect.
 */
#ifndef GCENGINE_H_INCLUDED
#define GCENGINE_H_INCLUDED
#include <stddef.h>
struct GC_context;
void *GC_alloc_young(struct GC_context *cx, int tag, size_t size);
void  GC_add_card(struct GC_context *cx, void *card_obj, void *pointed_obj);
void  GC_mark(struct GC_context *cx, void *obj);
void  GC_copy(struct GC_context *cx, void **field);
void  GC_stop(const char *function, const char *what) __attribute__((noreturn, cold));
/* Misuse stops the program naming the function (the engine's check). */
#define GC_REQUIRE(cond, function, what) ((cond) ? (void)0 : GC_stop((function), (what)))

#define FAKE_LOG_MAX 64
struct fake_card {
        void *card_obj;
        void *pointed_obj;
};
extern struct fake_card fake_cards[FAKE_LOG_MAX];
extern int fake_ncards;
extern void **fake_copied[FAKE_LOG_MAX];
extern int fake_ncopied;
extern void *fake_marked[FAKE_LOG_MAX];
extern int fake_nmarked;
extern long fake_nallocs;     /* objects allocated since the last reset */
extern long fake_bad_allocs;  /* allocations with another tag or size than a string chunk's */

struct GC_context *fake_cx(void);
/* Clears the logs and the allocation count. */
void fake_reset(void);
#endif /* !GCENGINE_H_INCLUDED */
