/*
 * Public collector API: a context built from per-tag copy and mark callback tables, then minor and
 * major collections and a status printout.
 */
#ifndef GCAPI_H_INCLUDED
#define GCAPI_H_INCLUDED
#include <stddef.h>
struct GC_context;
typedef void (*GCcopyfunc_t)(struct GC_context *, void *);
typedef void (*GCmarkfunc_t)(struct GC_context *, void *);
/*
 * API for user
 */
struct GC_context *GC_context_new(int max_tagno,
                                  GCcopyfunc_t copyfuncs[ /* max_tagno+1 */ ],
                                  GCmarkfunc_t markfuncs[ /* max_tagno+1 */ ]);
void   GC_do_minor(struct GC_context *cx);
/* Runs a minor collection, then marks tenure objects from permanent roots. */
void   GC_do_major(struct GC_context *cx);
void   GC_print_status(struct GC_context *cx,
                       int (*printfunc)(const char *, ...));
#endif /* !GCAPI_H_INCLUDED */
