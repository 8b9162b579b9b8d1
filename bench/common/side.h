/* The sides of a before/after benchmark: shared objects, one for each
 * library compared, each built with the same side.c, loaded into one
 * process by bench/common/before.sh's benchmark program. */
#ifndef BENCH_SIDE_H
#define BENCH_SIDE_H

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

/* The function `name` of the side at `path`, loaded once; exits when either
 * is missing. */
static void *bench_side_symbol(const char *path, const char *name)
{
	void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL), *f;
	if (h == NULL) {
		fprintf(stderr, "%s\n", dlerror());
		exit(1);
	}
	f = dlsym(h, name);
	if (f == NULL) {
		fprintf(stderr, "%s: no %s\n", path, name);
		exit(1);
	}
	return f;
}

#endif /* !BENCH_SIDE_H */
