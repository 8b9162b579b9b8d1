/* Equality, the string tag's collector callbacks, and the TLV form (with the
   stand-in uint32 codec). */
#include "QLstring.c"
#include "qls_test.h"

struct layout {
        int n;
        int lens[6];
        const char *bytes;
};

static void
test_isequal(struct GC_context *cx)
{
        static const struct {
                struct layout a, b;
                int equal;
        } cases[] = {
                /* the same bytes in different chunkings */
                {{1, {5}, "hello"}, {2, {2, 3}, "hello"}, 1},
                {{4, {0, 2, 0, 3}, "hello"}, {1, {5}, "hello"}, 1},
                {{3, {3, 0, 2}, "hello"}, {3, {1, 1, 3}, "hello"}, 1},
                /* empty chunks at the end do not count either */
                {{2, {5, 0}, "hello"}, {1, {5}, "hello"}, 1},
                {{1, {5}, "hello"}, {4, {2, 3, 0, 0}, "hello"}, 1},
                {{1, {0}, ""}, {1, {0}, ""}, 1},
                {{1, {0}, ""}, {3, {0, 0, 0}, ""}, 1},
                /* a proper prefix, either way round */
                {{1, {2}, "ab"}, {1, {3}, "abc"}, 0},
                {{2, {2, 1}, "abc"}, {1, {2}, "ab"}, 0},
                {{1, {0}, ""}, {1, {1}, "a"}, 0},
                /* the first or the last byte differs */
                {{1, {3}, "xbc"}, {2, {1, 2}, "abc"}, 0},
                {{2, {2, 1}, "abx"}, {1, {3}, "abc"}, 0},
                /* bytes behind a NUL count */
                {{1, {3}, "a\0b"}, {1, {3}, "a\0c"}, 0},
                {{2, {1, 2}, "\0\0x"}, {1, {3}, "\0\0y"}, 0},
                {{2, {2, 2}, "a\0b\0"}, {1, {4}, "a\0b\0"}, 1},
        };
        size_t k;
        for (k = 0; k < sizeof(cases) / sizeof(cases[0]); k++) {
                struct QLstring *a = chain_of(cx, cases[k].a.lens, cases[k].a.n, cases[k].a.bytes);
                struct QLstring *b = chain_of(cx, cases[k].b.lens, cases[k].b.n, cases[k].b.bytes);
                CHECK_EQ(QLstring_isequal(cx, a, b), cases[k].equal);
                CHECK_EQ(QLstring_isequal(cx, b, a), cases[k].equal);
                CHECK_EQ(QLstring_isequal(cx, a, a), 1);
        }
        /* NULL is the empty string: it prints and encodes as one. */
        CHECK_EQ(QLstring_isequal(cx, NULL, NULL), 1);
        CHECK_EQ(QLstring_isequal(cx, NULL, QLstring_new(cx)), 1);
        CHECK_EQ(QLstring_isequal(cx, QLstring_new(cx), NULL), 1);
        CHECK_EQ(QLstring_isequal(cx, NULL, QLstring_new_from_cstring(cx, "a")), 0);
        CHECK_EQ(QLstring_isequal(cx, QLstring_new_from_cstring(cx, "a"), NULL), 0);
}

static void
test_callbacks(struct GC_context *cx)
{
        struct QLstring *s = QLstring_new_from_chararray(cx, "0123456789", 10);
        QLstring_add_QLstring(cx, s, QLstring_new_from_cstring(cx, "tail"));

        /* Each passes the chunk's one reference, its successor, also when that is NULL. */
        fake_reset();
        GCcopyQLstring(cx, s);
        GCcopyQLstring(cx, s->next);
        CHECK_EQ(fake_ncopied, 2);
        CHECK(fake_copied[0] == (void **)&s->next);
        CHECK(fake_copied[1] == (void **)&s->next->next);
        GCmarkQLstring(cx, s);
        GCmarkQLstring(cx, s->next);
        CHECK_EQ(fake_nmarked, 2);
        CHECK(fake_marked[0] == s->next);
        CHECK(fake_marked[1] == NULL);
}

static void
test_tlv(struct GC_context *cx)
{
        char bytes[200];
        char record[204];
        struct QLstring *x, *enc, *dec;
        unsigned int length = 0;
        char *exact;

        /* The empty string: the length field alone, holding 4. */
        enc = QLstring_tlvencode(cx, QLstring_new(cx), &length);
        CHECK_EQ(length, 4);
        CHECK(holds(enc, "\0\0\0\4", 4));

        /* 200 bytes over two chunks: 204, then the bytes; the record shares nothing with x. */
        pattern(bytes, 200, 2);
        x = QLstring_new_from_chararray(cx, bytes, 200);
        enc = QLstring_tlvencode(cx, x, &length);
        CHECK_EQ(length, 204);
        memcpy(record, "\0\0\0\314", 4);
        memcpy(record + 4, bytes, 200);
        CHECK(holds(enc, record, 204));
        CHECK(!shares_chunk(enc, x));
        QLstring_add_cstring(cx, enc, "more");
        CHECK(holds(x, bytes, 200));

        /* Decoding reads exactly the record (the buffer ends with it). */
        exact = malloc(204);
        memcpy(exact, record, 204);
        CHECK_EQ(QLstring_tlvdecode(cx, exact, &dec), 204);
        CHECK_EQ(QLstring_isequal(cx, dec, x), 1);
        CHECK_EQ(QLstring_tlvdecode(cx, "\0\0\0\4", &dec), 4);
        CHECK(dec->next == NULL && dec->length == 0);
        /* A length field below 4 is refused: 0 and an empty string. */
        CHECK_EQ(QLstring_tlvdecode(cx, "\0\0\0\1", &dec), 0);
        CHECK(dec->next == NULL && dec->length == 0);
        CHECK_EQ(QLstring_tlvdecode(cx, "\0\0\0\0", &dec), 0);
        CHECK(dec->next == NULL && dec->length == 0);
        free(exact);
}

int
main(void)
{
        struct GC_context *cx = fake_cx();
        test_isequal(cx);
        test_callbacks(cx);
        test_tlv(cx);
        CHECK_EQ(fake_bad_allocs, 0);
        return check_finish("test_isequal");
}
