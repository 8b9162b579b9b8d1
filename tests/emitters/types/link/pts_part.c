/* The part of the program that uses the library of pts.kv: it makes the
 * context and adds `n` points to the root container. */
#include "GCfunc.h"
#include "Pt.h"
#include "Pts.h"

struct GC_context *new_context(void);
long add_points(struct GC_context *cx, long n);

struct GC_context *new_context(void)
{
	return GC_CONTEXT_NEW();
}

long add_points(struct GC_context *cx, long n)
{
	long i;
	for (i = 0; i < n; i++)
		Pts_add(cx, Pts_getroot(cx), Pt_newset_pt(cx, i, -i));
	return (long)Pts_length(cx, Pts_getroot(cx));
}
