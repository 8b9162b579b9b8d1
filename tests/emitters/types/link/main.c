/* Adds 100000 points and 100000 integers to the two root containers,
 * collects, and prints both lengths, which must each be 100000. */
#include <stdio.h>
#include "GCapi.h"

struct GC_context *new_context(void);
long add_points(struct GC_context *cx, long n);
long add_ints(struct GC_context *cx, long n);

int main(void)
{
	struct GC_context *cx = new_context();
	long points = add_points(cx, 100000);
	long ints = add_ints(cx, 100000);
	GC_do_minor(cx);
	GC_do_major(cx);
	printf("points %ld ints %ld\n", points, ints);
	return points == 100000 && ints == 100000 ? 0 : 1;
}
