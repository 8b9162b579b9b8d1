/*
 * Strings kept by the real memory engine: whole strings survive minor and
 * major collections, links made after a promotion included. A permanent
 * holder object (tag 2) is the root; the collector tables stand in for the
 * generated GCfunc.c.
 */
#include <stdlib.h>
#include <string.h>

#include "GCapi.h"
#include "00EnumTags.h"
#include "check.h"

#define SLOTS 8

struct Holder {
        struct QLstring *s[SLOTS];
};

void GCcopyHolder(struct GC_context *cx, void *p);
void GCmarkHolder(struct GC_context *cx, void *p);

void
GCcopyHolder(struct GC_context *cx, void *p)
{
        struct Holder *cardobj = p;
        int i;
        for (i = 0; i < SLOTS; i++) {
                GC_copy(cx, (void **)&cardobj->s[i]);
        }
}

void
GCmarkHolder(struct GC_context *cx, void *p)
{
        struct Holder *cardobj = p;
        int i;
        for (i = 0; i < SLOTS; i++) {
                GC_mark(cx, cardobj->s[i]);
        }
}

static GCcopyfunc_t copyfuncs[] = {0, GCcopyQLstring, GCcopyHolder};
static GCmarkfunc_t markfuncs[] = {0, GCmarkQLstring, GCmarkHolder};

static struct GC_context *cx;
static struct Holder *holder;

/* What each slot must read as. */
static char expect[SLOTS][4000];
static long expect_len[SLOTS];

static void
store(int slot, struct QLstring *s)
{
        holder->s[slot] = s;
        GC_add_card(cx, holder, s);
}

static void
set_expect(int slot, const char *bytes, long n)
{
        memcpy(expect[slot], bytes, (size_t)n);
        expect_len[slot] = n;
}

static void
add_expect(int slot, const char *bytes, long n)
{
        memcpy(expect[slot] + expect_len[slot], bytes, (size_t)n);
        expect_len[slot] += n;
}

static void
verify(const char *when)
{
        static char got[4000];
        int i;
        for (i = 0; i < SLOTS; i++) {
                long n;
                if (holder->s[i] == NULL) {
                        continue;
                }
                n = QLstring_to_chararray(cx, holder->s[i], got, (SSIZE_T)sizeof(got));
                if (n != expect_len[i] || memcmp(got, expect[i], (size_t)n) != 0) {
                        fprintf(stderr, "slot %d differs %s (length %ld, expected %ld)\n", i, when, n,
                                expect_len[i]);
                        failures++;
                }
        }
}

/* Fills the young generation, and with promote also tenure chunks, with other bytes. */
static void
churn(int promote)
{
        char junk[1000];
        int i;
        memset(junk, 0xEE, sizeof(junk));
        for (i = 0; i < 600; i++) {
                struct QLstring *s = QLstring_new_from_chararray(cx, junk, (SSIZE_T)sizeof(junk));
                if (promote && i % 100 == 0) {
                        store(SLOTS - 1, s);
                        GC_do_minor(cx);
                }
        }
        holder->s[SLOTS - 1] = NULL;
}

int
main(void)
{
        char bytes[3000];
        struct QLstring *s;
        int i, round;

        pattern(bytes, (long)sizeof(bytes), 0);
        cx = GC_context_new(2, copyfuncs, markfuncs);
        holder = GC_alloc_permanent(cx, Holder, sizeof(struct Holder));
        for (i = 0; i < SLOTS; i++) {
                holder->s[i] = NULL;
        }

        /* A string of many chunks, a joined chain with an empty chunk inside, a short one. */
        store(0, QLstring_new_from_chararray(cx, bytes, 1000));
        set_expect(0, bytes, 1000);
        s = QLstring_new_from_cstring(cx, "head:");
        QLstring_add_QLstring(cx, s, QLstring_new(cx));
        QLstring_add_QLstring(cx, s, QLstring_new_from_chararray(cx, bytes + 7, 300));
        store(1, s);
        set_expect(1, "head:", 5);
        add_expect(1, bytes + 7, 300);
        store(2, QLstring_new_from_cstring(cx, "short"));
        set_expect(2, "short", 5);

        GC_do_minor(cx);
        churn(0);
        verify("after a minor collection");

        /* Links from promoted chunks to new ones, each behind the write barrier. */
        QLstring_add_chararray(cx, holder->s[0], bytes + 1000, 500);
        add_expect(0, bytes + 1000, 500);
        QLstring_add_QLstring(cx, holder->s[1], QLstring_new_from_chararray(cx, bytes + 50, 400));
        add_expect(1, bytes + 50, 400);
        memset(bytes + 2000, 'z', 700);
        bytes[2700] = '\0';
        QLstring_set_from_cstring(cx, holder->s[2], bytes + 2000);
        set_expect(2, bytes + 2000, 700);
        GC_do_minor(cx);
        churn(0);
        verify("after links into promoted strings");

        /* Major collections, with tenure chunks handed out again in between. */
        store(3, QLstring_new_from_chararray(cx, bytes, 2000));
        set_expect(3, bytes, 2000);
        for (round = 0; round < 3; round++) {
                GC_do_major(cx);
                churn(1);
                verify("after a major collection");
                QLstring_add_cstring(cx, holder->s[3], "+");
                add_expect(3, "+", 1);
                holder->s[4] = NULL;
                store(4, QLstring_clone(cx, holder->s[round % 4]));
                set_expect(4, expect[round % 4], expect_len[round % 4]);
        }
        GC_do_major(cx);
        churn(1);
        verify("at the end");

        /* A long chain (tens of thousands of chunks) survives both collections whole. */
        {
                const long n = 3000000;
                char *big = malloc((size_t)n), *got = malloc((size_t)n);
                pattern(big, n, 4);
                holder->s[5] = NULL;
                store(5, QLstring_new_from_chararray(cx, big, n));
                GC_do_minor(cx);
                churn(0);
                GC_do_major(cx);
                churn(1);
                CHECK_EQ(QLstring_to_chararray(cx, holder->s[5], got, n), n);
                CHECK(memcmp(got, big, (size_t)n) == 0);
                holder->s[5] = NULL;
                free(big);
                free(got);
        }
        return check_finish("test_gc");
}
