/*
 * Serves the engine calls the string code makes. Each allocation is its own malloc block, filled
 * with 0xA5, counted and kept in a growing array. It is checked against the one context, tag 1 and
 * 128 bytes. The barrier, copy and mark calls only record their arguments in logs of FAKE_LOG_MAX
 * entries. Their counters keep rising past that limit, so a test sees the full count but only the
 * first entries. fake_reset zeroes the counters between checks, but never fake_bad_allocs, which
 * accumulates for the whole run.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCengine.h"

struct GC_context {
        int unused;
};

struct fake_card fake_cards[FAKE_LOG_MAX];
int fake_ncards;
void **fake_copied[FAKE_LOG_MAX];
int fake_ncopied;
void *fake_marked[FAKE_LOG_MAX];
int fake_nmarked;
long fake_nallocs;
long fake_bad_allocs;

/* Every object stays reachable from here until the process ends. */
static void **objects;
static size_t nobjects;
static size_t capobjects;

struct GC_context *
fake_cx(void)
{
        /* A single static object, so every call returns the same address, which GC_alloc_young
           compares against. */
        static struct GC_context cx;
        return &cx;
}

void
fake_reset(void)
{
        fake_ncards = 0;
        fake_ncopied = 0;
        fake_nmarked = 0;
        fake_nallocs = 0;
}

void *
GC_alloc_young(struct GC_context *cx, int tag, size_t size)
{
        void *obj;

        if (cx != fake_cx() || tag != 1 || size != 128) {
                fake_bad_allocs++;
        }
        if (nobjects == capobjects) {
                /* Starts at 1024 slots and doubles when full, so the 1025th object grows the array
                   to 2048 slots. */
                capobjects = capobjects ? 2 * capobjects : 1024;
                objects = realloc(objects, capobjects * sizeof(void *));
                if (objects == NULL) {
                        abort();
                }
        }
        obj = malloc(size);
        if (obj == NULL) {
                abort();
        }
        /* The engine does not clear objects: fields left unset read as junk. */
        memset(obj, 0xA5, size);
        objects[nobjects++] = obj;
        fake_nallocs++;
        return obj;
}

void
GC_add_card(struct GC_context *cx __attribute__((unused)), void *card_obj, void *pointed_obj)
{
        if (fake_ncards < FAKE_LOG_MAX) {
                fake_cards[fake_ncards].card_obj = card_obj;
                fake_cards[fake_ncards].pointed_obj = pointed_obj;
        }
        fake_ncards++;
}

void
GC_copy(struct GC_context *cx __attribute__((unused)), void **field)
{
        if (fake_ncopied < FAKE_LOG_MAX) {
                fake_copied[fake_ncopied] = field;
        }
        fake_ncopied++;
}

void
GC_mark(struct GC_context *cx __attribute__((unused)), void *obj)
{
        if (fake_nmarked < FAKE_LOG_MAX) {
                fake_marked[fake_nmarked] = obj;
        }
        fake_nmarked++;
}

void
GC_stop(const char *function, const char *what)
{
        /* Prints the function and message, then aborts, as the noreturn declaration requires. */
        fprintf(stderr, "%s: %s\n", function, what);
        abort();
}
