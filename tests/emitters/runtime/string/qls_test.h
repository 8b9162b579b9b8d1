/*
 * Support for the white-box tests of the generated string code. A test
 * program includes the generated QLstring.c first, so that the chunk layout
 * is visible here, then this file.
 */
#ifndef QLS_TEST_H
#define QLS_TEST_H
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

#define BUFF ((int)QLSTRING_BUFF_SIZE)

_Static_assert(sizeof(struct QLstring) == 128, "a chunk is 128 bytes");
_Static_assert(QLSTRING_BUFF_SIZE == (sizeof(void*) == 8 ? 116 : 120), "payload of a chunk");

/* A chain of n chunks holding lens[k] bytes each, filled from bytes in order. */
static inline struct QLstring *
chain_of(struct GC_context *cx, const int *lens, int n, const char *bytes)
{
        struct QLstring *first = NULL, *last = NULL, *c;
        int k;

        for (k = 0; k < n; k++) {
                c = QLstring_alloc(cx);
                c->next = NULL;
                c->length = lens[k];
                memcpy(c->buff, bytes, (size_t)lens[k]);
                bytes += lens[k];
                if (last == NULL) {
                        first = c;
                } else {
                        last->next = c;
                }
                last = c;
        }
        return first;
}

/* The chunk lengths of a chain, at most max of them; the result is the chunk
   count, or -1 for a chain that does not end within a million chunks. */
static inline int
chunk_lens(const struct QLstring *s, int *out, int max)
{
        int n = 0;
        for (; s != NULL; s = s->next, n++) {
                if (n == 1000000) {
                        return -1;
                }
                if (n < max) {
                        out[n] = s->length;
                }
        }
        return n;
}

static inline int
chunk_count(const struct QLstring *s)
{
        return chunk_lens(s, NULL, 0);
}

static inline int
same_lens(const struct QLstring *s, const int *lens, int n)
{
        int got[64];
        int m = chunk_lens(s, got, 64);
        return m == n && m <= 64 && memcmp(got, lens, (size_t)n * sizeof(int)) == 0;
}

/* Whether the bytes of s, read chunk by chunk, are exactly the n bytes at expect. */
static inline int
holds(const struct QLstring *s, const char *expect, long n)
{
        long at = 0;
        if (chunk_count(s) < 0) {
                return 0;
        }
        for (; s != NULL; s = s->next) {
                if (s->length < 0 || s->length > BUFF || at + s->length > n ||
                    memcmp(s->buff, expect + at, (size_t)s->length) != 0) {
                        return 0;
                }
                at += s->length;
        }
        return at == n;
}

static inline const struct QLstring *
last_chunk(const struct QLstring *s)
{
        while (s->next != NULL) {
                s = s->next;
        }
        return s;
}

/* Whether some chunk of a is also a chunk of b. */
static inline int
shares_chunk(const struct QLstring *a, const struct QLstring *b)
{
        const struct QLstring *p, *q;
        for (p = a; p != NULL; p = p->next) {
                for (q = b; q != NULL; q = q->next) {
                        if (p == q) {
                                return 1;
                        }
                }
        }
        return 0;
}
#endif
