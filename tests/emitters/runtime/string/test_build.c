/* Construction, copying, length, extraction and in-place assignment. */
#include "QLstring.c"
#include "qls_test.h"

static void
test_new(struct GC_context *cx)
{
        struct QLstring *s = QLstring_new(cx);
        CHECK(s != NULL);
        CHECK(s->next == NULL);
        CHECK_EQ(s->length, 0);
        CHECK_EQ(QLstring_length(cx, s), 0);
}

static void
test_new_from_chararray(struct GC_context *cx)
{
        static const struct {
                long n;
                int nchunks;
                int lens[4];
        } cases[] = {
                {0, 1, {0}},
                {-5, 1, {0}},  /* a negative count makes the empty string */
                {1, 1, {1}},
                {BUFF - 1, 1, {BUFF - 1}},
                {BUFF, 1, {BUFF}},
                {BUFF + 1, 2, {BUFF, 1}},
                {2 * BUFF, 2, {BUFF, BUFF}},
                {3 * BUFF, 3, {BUFF, BUFF, BUFF}},
                {300, 3, {BUFF, BUFF, 300 - 2 * BUFF}},
        };
        char bytes[4 * 128];
        size_t k;

        pattern(bytes, (long)sizeof(bytes), 0);  /* holds NUL bytes */
        for (k = 0; k < sizeof(cases) / sizeof(cases[0]); k++) {
                struct QLstring *s;
                fake_reset();
                s = QLstring_new_from_chararray(cx, bytes, cases[k].n);
                CHECK(same_lens(s, cases[k].lens, cases[k].nchunks));
                CHECK(holds(s, bytes, cases[k].n < 0 ? 0 : cases[k].n));
                CHECK_EQ(QLstring_length(cx, s), cases[k].n < 0 ? 0 : cases[k].n);
                CHECK_EQ(fake_nallocs, cases[k].nchunks);
                CHECK_EQ(fake_ncards, 0);
        }
        /* No byte of buff is read for a count of 0. */
        CHECK(holds(QLstring_new_from_chararray(cx, NULL, 0), "", 0));
}

static void
test_new_from_cstring(struct GC_context *cx)
{
        char text[201];
        struct QLstring *s;

        s = QLstring_new_from_cstring(cx, "");
        CHECK(s->next == NULL && s->length == 0);

        memset(text, 'q', 200);
        text[200] = '\0';
        s = QLstring_new_from_cstring(cx, text);
        CHECK_EQ(chunk_count(s), 2);
        CHECK(holds(s, text, 200));
}

static void
test_clone(struct GC_context *cx)
{
        static const int lens[] = {0, 5, 128 - 8 - 4 - 4, 3, 0};
        char bytes[300];
        struct QLstring *src, *copy, *third;
        int nlens = (int)(sizeof(lens) / sizeof(lens[0]));
        long n = 0;
        int k;

        for (k = 0; k < nlens; k++) {
                n += lens[k];
        }
        pattern(bytes, (long)sizeof(bytes), 3);
        src = chain_of(cx, lens, nlens, bytes);
        copy = QLstring_clone(cx, src);
        CHECK(same_lens(copy, lens, nlens));
        CHECK(holds(copy, bytes, n));
        CHECK(!shares_chunk(copy, src));

        /* The two stay independent, also when src shares its tail with a third string. */
        third = QLstring_new_from_cstring(cx, "third");
        QLstring_add_QLstring(cx, third, src);
        QLstring_add_cstring(cx, copy, "+copy");
        CHECK(holds(src, bytes, n));
        QLstring_add_cstring(cx, third, "+third");
        CHECK_EQ(QLstring_length(cx, copy), n + 5);
        CHECK_EQ(QLstring_length(cx, src), n + 6);

        copy = QLstring_clone(cx, QLstring_new(cx));
        CHECK(copy->next == NULL && copy->length == 0);
}

static void
test_length(struct GC_context *cx)
{
        static const int lens[] = {0, 7, 0, 0, 1, 0};
        char bytes[8] = "abcdefgh";
        CHECK_EQ(QLstring_length(cx, chain_of(cx, lens, 6, bytes)), 8);
        CHECK_EQ(QLstring_length(cx, QLstring_new_from_chararray(cx, bytes, 0)), 0);
}

/* Extraction into a buffer of bufflen bytes, with guard bytes behind it. */
static void
check_extract(struct GC_context *cx, const struct QLstring *s, const char *bytes, long n, long bufflen)
{
        char *buf = malloc((size_t)(bufflen > 0 ? bufflen : 0) + 8);
        long room = bufflen > 0 ? bufflen : 0;
        long copied, i;

        /* chararray: min(n, bufflen) bytes, no terminator */
        memset(buf, 0x5A, (size_t)room + 8);
        CHECK_EQ(QLstring_to_chararray(cx, s, buf, bufflen), n);
        copied = n < room ? n : room;
        CHECK(memcmp(buf, bytes, (size_t)copied) == 0);
        for (i = copied; i < room + 8; i++) {
                CHECK_EQ(buf[i], 0x5A);
        }
        /* cstring: min(n, bufflen - 1) bytes and a NUL; nothing for an empty buffer */
        memset(buf, 0x5A, (size_t)room + 8);
        CHECK_EQ(QLstring_to_cstring(cx, s, buf, bufflen), n);
        if (room == 0) {
                copied = -1;
        } else {
                copied = n < room - 1 ? n : room - 1;
                CHECK(memcmp(buf, bytes, (size_t)copied) == 0);
                CHECK_EQ(buf[copied], 0);
        }
        for (i = copied + 1; i < room + 8; i++) {
                CHECK_EQ(buf[i], 0x5A);
        }
        free(buf);
}

static void
test_extraction(struct GC_context *cx)
{
        /* The same bytes in several layouts: empty chunks anywhere, a cut at a chunk's end. */
        static const struct {
                int nchunks;
                int lens[6];
        } layouts[] = {
                {1, {10}},
                {2, {116, 10}},
                {6, {0, 3, 0, 113, 10, 0}},
                {1, {0}},
        };
        static const long sizes[] = {0, 1, 2, 3, 9, 10, 11, 115, 116, 117, 126, 127, -1, -40};
        char bytes[200];
        size_t l, k;

        pattern(bytes, (long)sizeof(bytes), 0);  /* bytes[0] is NUL, more follow */
        for (l = 0; l < sizeof(layouts) / sizeof(layouts[0]); l++) {
                long n = 0;
                int c;
                struct QLstring *s;
                for (c = 0; c < layouts[l].nchunks; c++) {
                        n += layouts[l].lens[c];
                }
                s = chain_of(cx, layouts[l].lens, layouts[l].nchunks, bytes);
                for (k = 0; k < sizeof(sizes) / sizeof(sizes[0]); k++) {
                        check_extract(cx, s, bytes, n, sizes[k]);
                }
        }
        /* A NULL buffer of size 0 is never touched. */
        CHECK_EQ(QLstring_to_chararray(cx, QLstring_new_from_cstring(cx, "abc"), NULL, 0), 3);
        CHECK_EQ(QLstring_to_cstring(cx, QLstring_new_from_cstring(cx, "abc"), NULL, 0), 3);
}

static void
test_set_from_cstring(struct GC_context *cx)
{
        char text[4 * 128 + 1];
        char bytes[4 * 128];
        struct QLstring *s, *second, *other;
        char out[600];

        memset(text, 'x', sizeof(text) - 1);
        pattern(bytes, (long)sizeof(bytes), 1);

        /* One chunk grown to BUFF + 1 bytes: one new chunk, one barrier call for its link. */
        s = QLstring_new_from_cstring(cx, "old");
        text[BUFF + 1] = '\0';
        fake_reset();
        CHECK_EQ(QLstring_set_from_cstring(cx, s, text), 0);
        {
                static const int lens[] = {BUFF, 1};
                CHECK(same_lens(s, lens, 2));
        }
        CHECK(holds(s, text, BUFF + 1));
        CHECK_EQ(fake_nallocs, 1);
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == s && fake_cards[0].pointed_obj == s->next);
        text[BUFF + 1] = 'x';

        /* Many chunks cut down to a short text: no allocation, no barrier, same first chunk. */
        s = QLstring_new_from_chararray(cx, bytes, 3 * BUFF);
        second = s->next;
        fake_reset();
        CHECK_EQ(QLstring_set_from_cstring(cx, s, "abc"), 0);
        CHECK(s->next == NULL && s->length == 3);
        CHECK_EQ(QLstring_length(cx, s), 3);
        CHECK_EQ(fake_nallocs + fake_ncards, 0);
        CHECK_EQ(second->length, BUFF);  /* the unlinked chunks keep their bytes */

        /* The empty text and a text of exactly one chunk. */
        CHECK_EQ(QLstring_set_from_cstring(cx, s, ""), 0);
        CHECK(s->next == NULL && s->length == 0);
        s = QLstring_new_from_chararray(cx, bytes, 2 * BUFF);
        text[BUFF] = '\0';
        QLstring_set_from_cstring(cx, s, text);
        CHECK(s->next == NULL && s->length == BUFF);
        text[BUFF] = 'x';

        /* Two chunks set to a text of four: both reused in order, two added with a barrier each. */
        s = QLstring_new_from_chararray(cx, bytes, BUFF + 5);
        second = s->next;
        text[3 * BUFF + 7] = '\0';
        fake_reset();
        QLstring_set_from_cstring(cx, s, text);
        {
                static const int lens[] = {BUFF, BUFF, BUFF, 7};
                CHECK(same_lens(s, lens, 4));
        }
        CHECK(s->next == second);
        CHECK_EQ(fake_nallocs, 2);
        CHECK_EQ(fake_ncards, 2);
        CHECK(fake_cards[0].card_obj == second && fake_cards[0].pointed_obj == second->next);
        CHECK(fake_cards[1].card_obj == second->next && fake_cards[1].pointed_obj == second->next->next);
        CHECK_EQ(QLstring_to_cstring(cx, s, out, 3 * BUFF + 8), 3 * BUFF + 7);
        CHECK(strcmp(out, text) == 0);
        text[3 * BUFF + 7] = 'x';

        /* Chunks shared with another string are rewritten in place. */
        other = QLstring_new_from_chararray(cx, bytes, 2 * BUFF);
        s = QLstring_new_from_chararray(cx, bytes, 10);
        QLstring_add_QLstring(cx, s, other);
        text[BUFF + 4] = '\0';
        QLstring_set_from_cstring(cx, s, text);
        CHECK(s->next == other);
        CHECK(holds(other, text + BUFF, 4));
        text[BUFF + 4] = 'x';
}

int
main(void)
{
        struct GC_context *cx = fake_cx();
        test_new(cx);
        test_new_from_chararray(cx);
        test_new_from_cstring(cx);
        test_clone(cx);
        test_length(cx);
        test_extraction(cx);
        test_set_from_cstring(cx);
        CHECK_EQ(fake_bad_allocs, 0);
        return check_finish("test_build");
}
