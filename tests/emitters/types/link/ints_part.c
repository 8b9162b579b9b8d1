/* The part of the program that uses the library of ints.kv: it adds `n`
 * integers to the root container. */
#include "Ints.h"

long add_ints(struct GC_context *cx, long n);

long add_ints(struct GC_context *cx, long n)
{
	long i;
	for (i = 0; i < n; i++)
		Ints_add(cx, Ints_getroot(cx), i);
	return (long)Ints_length(cx, Ints_getroot(cx));
}
