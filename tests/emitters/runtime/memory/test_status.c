/* The status report of the generated engine. Addresses differ from run to
 * run, so the expected texts take them from the objects themselves. */
#include <stdarg.h>

#include "GCengine.c"
#include "gc_test.h"

struct text {
    char buf[1 << 16];
    size_t len;
};
static struct text got, want;

static void text_vadd(struct text *t, const char *fmt, va_list ap) {
    int n = vsnprintf(t->buf + t->len, sizeof t->buf - t->len, fmt, ap);
    if (n > 0)
        t->len += (size_t)n < sizeof t->buf - t->len ? (size_t)n : sizeof t->buf - t->len - 1;
}

/* The printing function handed to the engine. */
static int capture(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    text_vadd(&got, fmt, ap);
    va_end(ap);
    return 0;
}

static void expect(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    text_vadd(&want, fmt, ap);
    va_end(ap);
}

static void start(void) {
    got.len = want.len = 0;
    got.buf[0] = want.buf[0] = '\0';
}

static void check_text(const char *what) {
    if (strcmp(got.buf, want.buf) != 0) {
        fprintf(stderr, "%s: report differs\n--- expected\n%s\n--- got\n%s\n---\n", what, want.buf, got.buf);
        failures++;
    }
}

static void test_fresh_context(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *perm = cx->for_tag[0].pool, *young = cx->pool_for_young;
    start();
    GC_print_status(cx, capture);
    expect("\nPerma:  pool@%p (%p->pools[3]): 0, 1*0, %p\n", (void *)perm, (void *)perm->poolpool,
           (void *)((char *)perm + GC_POOL_HEADER_SIZE));
    expect("\nYoung:  pool@%p (%p->pools[2]): 0, 0*0, %p\n", (void *)young, (void *)young->poolpool,
           (void *)((char *)young + GC_POOL_HEADER_SIZE));
    check_text("fresh context");
}

/* How much of an object the chunk line shows: bytes when the size is not a
 * multiple of 4, else words, within 45 columns after an object header and
 * 54 on a tenure chunk. Word i of the data has all its bytes 0x10 + i, so
 * the words read alike on every byte order. */
static void test_chunk_dumps(void) {
    const struct {
        int tag, size;
        const char *dump;
    } cases[] = {
        {T_LEAF, 1, " 10"},
        {T_LEAF, 12, " 10101010 11111111 12121212"},
        {T_LEAF, 13, " 10 10 10 10 11 11 11 11 12 12 12 12 13"},
        {T_LEAF, 17, " 10 10 10 10 11 11 11 11 12 12 12 12 13 13 13"},
        {T_LEAF, 24, " 10101010 11111111 12121212 13131313 14141414"},
        {-1, 17, " 10 10 10 10 11 11 11 11 12 12 12 12 13 13 13 13 14"},
        {-1, 19, " 10 10 10 10 11 11 11 11 12 12 12 12 13 13 13 13 14 14"},
        {-1, 24, " 10101010 11111111 12121212 13131313 14141414 15151515"},
        {-1, 128, " 10101010 11111111 12121212 13131313 14141414 15151515"},
    };
    static unsigned int words[32];
    unsigned char *data = (unsigned char *)words;
    size_t c;
    int i;
    for (i = 0; i < 128; i++)
        data[i] = (unsigned char)(0x10 + i / 4);
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        start();
        GC_print_chunk(7, data, cases[c].tag, cases[c].size, capture);
        if (cases[c].tag >= 0)
            expect("   #7(%p): T%d, size%d%s\n", (void *)data, cases[c].tag, cases[c].size, cases[c].dump);
        else
            expect("   #7(%p): %s\n", (void *)data, cases[c].dump);
        check_text("chunk dump");
    }
    /* a promoted young object shows its forwarding address and no dump */
    *(void **)data = (void *)&want;
    start();
    GC_print_chunk(3, data, 0, 16, capture);
    expect("   #3(%p): T0, size16: newaddr=%p\n", (void *)data, (void *)&want);
    check_text("migration mark");
}

/* The head of a tenure pool line names the list's tag; "!!" flags a pool
 * whose own tag differs. */
static void test_tenure_pool_heads(void) {
    const struct {
        int list_tag;
        const char *head;
        const char *flag;
    } cases[] = {
        {T_LEAF, "Old T2: ", ""},
        {12, "Old T12:", "!!"},
        {100, "Old T100:", "!!"},
    };
    struct GC_context *cx = new_context();
    struct GC_pool_header *pool;
    size_t c;
    GC_pool_alloc(cx, T_LEAF, 4);
    pool = cx->for_tag[T_LEAF].pool;
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        start();
        GC_print_poolinfo(NULL, pool, cases[c].list_tag, capture);
        expect("\n%spool@%p (%p->pools[4]): 2%s, 4*%d, %p\n", cases[c].head, (void *)pool,
               (void *)pool->poolpool, cases[c].flag, ILP32 ? 15879 : 15872, (void *)pool->pool_area_start);
        check_text("tenure pool head");
    }
}

static void test_whole_report(void) {
    struct GC_context *cx = new_context();
    struct GC_pool_header *perm = cx->for_tag[0].pool, *young = cx->pool_for_young, *tenure;
    unsigned *leaf, *chunk0, *chunk1, *chunk2, *young_leaf;
    unsigned char *byte;
    leaf = GC_alloc_permanent(cx, T_LEAF, 4);
    *leaf = 0x21212121;
    byte = GC_alloc_permanent(cx, T_BYTE, 0);
    *byte = 0x7f;
    chunk0 = GC_alloc_tenure(cx, T_LEAF, 4);
    chunk1 = GC_alloc_tenure(cx, T_LEAF, 4);
    chunk2 = GC_alloc_tenure(cx, T_LEAF, 4);
    *chunk0 = 0x30303030;
    *chunk1 = 0x31313131;
    *chunk2 = 0x32323232;
    tenure = pool_of(chunk0);
    GC_bitvector_unset((unsigned *)((char *)tenure + GC_POOL_HEADER_SIZE), 0); /* as if collected */
    young_leaf = GC_alloc_young(cx, T_LEAF, 4);
    *young_leaf = 0x41414141;
    start();
    GC_print_status(cx, capture);
    expect("\nPerma:  pool@%p (%p->pools[3]): 0, 1*0, %p\n", (void *)perm, (void *)perm->poolpool,
           (void *)perm->pool_area_start);
    expect("   #0(%p): T2, size4 21212121\n", (void *)leaf);
    expect("   #1(%p): T5, size1 7f\n", (void *)byte);
    expect("\nOld T2: pool@%p (%p->pools[4]): 2, 4*%d, %p\n", (void *)tenure, (void *)tenure->poolpool,
           ILP32 ? 15879 : 15872, (void *)tenure->pool_area_start);
    expect("   #1(%p):  31313131\n", (void *)chunk1);
    expect("   #2(%p):  32323232\n", (void *)chunk2);
    expect("\nYoung:  pool@%p (%p->pools[2]): 0, 0*0, %p\n", (void *)young, (void *)young->poolpool,
           (void *)young->pool_area_start);
    expect("   #0(%p): T2, size4 41414141\n", (void *)young_leaf);
    check_text("whole report");
    CHECK((char *)chunk1 == tenure->pool_area_start + 4);
}

int main(void) {
    test_fresh_context();
    test_chunk_dumps();
    test_tenure_pool_heads();
    test_whole_report();
    return check_finish("test_status");
}
