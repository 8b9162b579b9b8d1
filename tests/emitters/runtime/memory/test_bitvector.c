/* Bit vectors of the generated engine (words of 32 bits). */
#include "GCengine.c"
#include "gc_test.h"

_Static_assert(UINT_BIT == 32, "the cases below take 32-bit words");

static void test_search(void) {
    const struct {
        unsigned w0, w1;
        int bits;
        int first0;
    } cases[] = {
        {0x0000FFFF, 0, 16, -1},          /* a poolpool's 16 in-use bits, all taken */
        {0x0000FFDF, 0, 16, 5},
        {0x00000001, 0, 16, 1},
        {0x00000000, 0, 16, 0},
        {0xFFFFFFFF, 0x000000FF, 40, -1}, /* the lowest 0 bit, 40, is not below 40 */
        {0xFFFFFFFF, 0x000000FF, 41, 40},
        {0xFFFFFFFF, ~0xAu, 64, 33},      /* positions 1 and 3 of word 1 clear */
        {0xFFFFFFFF, 0xFFFFFFFF, 64, -1},
        {0x7FFFFFFF, 0, 32, 31},
        {0xFFFFFFFF, 0, 32, -1},
        {0xFFFFFFFF, 0, 33, 32},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        unsigned v[2];
        v[0] = cases[c].w0;
        v[1] = cases[c].w1;
        CHECK_EQ(GC_bitvector_search_first0(v, cases[c].bits), cases[c].first0);
    }
    /* no bits: no word is read */
    CHECK_EQ(GC_bitvector_search_first0(NULL, 0), -1);
    CHECK_EQ(GC_bitvector_search_first0(NULL, -3), -1);
}

/* The search stops at the first word that has a 0 bit. */
static void test_search_reads_no_further(void) {
    unsigned *one = malloc(sizeof *one);
    *one = 0xFFFFFFFE;
    CHECK_EQ(GC_bitvector_search_first0(one, 3131), 0);
    free(one);
}

static void test_clear(void) {
    unsigned v[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    GC_bitvector_clear(NULL, 0);
    GC_bitvector_clear(v, 33);
    CHECK(v[0] == 0 && v[1] == 0 && v[2] == 0xFFFFFFFF);
    v[0] = 0xFFFFFFFF;
    GC_bitvector_clear(v, 32);
    CHECK(v[0] == 0 && v[1] == 0 && v[2] == 0xFFFFFFFF);
}

static void test_get_set_unset(void) {
    unsigned v[2] = {0, 0};
    int i;
    GC_bitvector_set(v, 0);
    GC_bitvector_set(v, 3);
    GC_bitvector_set(v, 31);
    GC_bitvector_set(v, 32);
    CHECK(v[0] == 0x80000009u && v[1] == 1);
    CHECK_EQ(GC_bitvector_get(v, 0), 1);
    CHECK_EQ(GC_bitvector_get(v, 3), 8);
    CHECK(GC_bitvector_get(v, 31) != 0);
    CHECK_EQ(GC_bitvector_get(v, 32), 1);
    for (i = 0; i < 64; i++)
        if (i != 0 && i != 3 && i != 31 && i != 32)
            CHECK_EQ(GC_bitvector_get(v, i), 0);
    GC_bitvector_set(v, 3); /* setting a set bit changes nothing */
    GC_bitvector_unset(v, 4); /* nor does unsetting a clear one */
    CHECK(v[0] == 0x80000009u && v[1] == 1);
    GC_bitvector_unset(v, 31);
    GC_bitvector_unset(v, 0);
    CHECK(v[0] == 0x00000008u && v[1] == 1);
}

int main(void) {
    test_search();
    test_search_reads_no_further();
    test_clear();
    test_get_set_unset();
    return check_finish("test_bitvector");
}
