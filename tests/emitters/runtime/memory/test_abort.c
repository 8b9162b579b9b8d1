/* Orderly ends of the generated engine: a request it cannot serve ends the
 * process with abort(), and so does a broken invariant (assertions). Each
 * case runs in a child process. */
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

/* Declared before the engine is included so that the macro sends every malloc call in GCengine.c
   here. The definition comes after the #undef, so the malloc it calls is the C library's. */
static void *test_malloc(size_t size);
#define malloc test_malloc
#include "GCengine.c"
#undef malloc
#include "gc_test.h"

/* The C library's malloc, failing for requests of one chosen size. */
static size_t failing_size;
/* Only a request of exactly failing_size fails. failing_size stays 0 until a case sets it, and it
   does so inside its own child process. */
static void *test_malloc(size_t size) {
    return size == failing_size ? NULL : malloc(size);
}

/* These body bytes, with the tag and size ints in front of them, fill the area behind a pool
   header exactly. The two cases that request exactly this size must run to their end, so the +1
   cases show that the limit sits at this byte. */
#define LARGEST_BODY (POOL_AREA - 2 * sizeof(int))

static void young_too_large(void) { GC_alloc_young(new_context(), T_LEAF, LARGEST_BODY + 1); }
static void permanent_too_large(void) { GC_alloc_permanent(new_context(), T_LEAF, LARGEST_BODY + 1); }
static void young_huge(void) { GC_alloc_young(new_context(), T_LEAF, SIZE_MAX); }
static void young_largest(void) { GC_alloc_young(new_context(), T_LEAF, LARGEST_BODY); }
static void permanent_largest(void) { GC_alloc_permanent(new_context(), T_LEAF, LARGEST_BODY); }

static void context_fails(void) {
    /* This is the size of a context together with its per-tag table, so the context's own
       allocation is the one that fails. */
    failing_size = sizeof(struct GC_context) + sizeof(struct GC_data_for_tag) * T_MAX;
    new_context();
}

static void poolpool_fails(void) {
    struct GC_context *cx = new_context();
    int i;
    /* Set only after new_context, so the first poolpool is still served. A fresh context already
       holds pools 1 to 3, so the loop takes the remaining pools 4 to 15. */
    failing_size = GC_POOLPOOL_SIZE;
    for (i = 4; i <= 15; i++)
        GC_pool_alloc(cx, T_LEAF, 4);
    GC_pool_alloc(cx, T_LEAF, 4); /* needs a second poolpool */
}

static void pool_freed_twice(void) {
    struct GC_context *cx = new_context();
    GC_pool_alloc(cx, T_LEAF, 4);
    GC_pool_free(cx, cx->for_tag[T_LEAF].pool);
    GC_pool_free(cx, cx->for_tag[T_LEAF].pool);
}

/* Tag 0 is the permanent pools' entry, so tenure pools take only tags 1 to T_MAX. */
static void tenure_pool_for_tag_0(void) { GC_pool_alloc(new_context(), 0, 4); }
static void tenure_pool_above_max_tag(void) { GC_pool_alloc(new_context(), T_MAX + 1, 4); }

static void promotion_of_another_size(void) {
    struct GC_context *cx = new_context();
    /* The first promotion makes 4-byte chunks for T_LEAF, and a request of 8 bytes for the same
       tag must then abort. */
    GC_alloc_tenure(cx, T_LEAF, 4);
    GC_alloc_tenure(cx, T_LEAF, 8);
}

int main(void) {
    const struct {
        const char *name;
        void (*run)(void);
        int aborts;
    } cases[] = {
        {"young object one byte too large", young_too_large, 1},
        {"permanent object one byte too large", permanent_too_large, 1},
        {"young object of SIZE_MAX bytes", young_huge, 1},
        {"largest young object", young_largest, 0},
        {"largest permanent object", permanent_largest, 0},
        {"context allocation fails", context_fails, 1},
        {"poolpool allocation fails", poolpool_fails, 1},
        {"pool freed twice", pool_freed_twice, 1},
        {"tenure pool for tag 0", tenure_pool_for_tag_0, 1},
        {"tenure pool above the highest tag", tenure_pool_above_max_tag, 1},
        {"promotion of another size", promotion_of_another_size, 1},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        int status = 0;
        /* Each case runs in its own child, so an abort ends only that case, and the settings a
           case makes never reach the next one. */
        pid_t pid = fork();
        if (pid == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0)
                dup2(devnull, 2); /* the assertion messages are expected */
            cases[c].run();
            _exit(0);
        }
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            fprintf(stderr, "%s: could not run the case\n", cases[c].name);
            failures++;
            continue;
        }
        /* A case marked aborts must die by SIGABRT; any other case must exit with status 0. */
        if (cases[c].aborts ? !(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
                            : !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            fprintf(stderr, "%s: %s\n", cases[c].name,
                    cases[c].aborts ? "did not end with abort()" : "did not run to its end");
            failures++;
        }
    }
    return check_finish("test_abort");
}
