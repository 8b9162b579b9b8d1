/* Building a string at its end: every append returns the chain's last
 * chunk, room for header words stays contiguous, integers print whole, and
 * the string's own printer and encoder append after an existing chain. */
#include <limits.h>

#include "QLstring.c"
#include "qls_test.h"

static void
test_append_bytes(struct GC_context *cx)
{
        char bytes[4 * 128];
        char expect[5 * 128];
        struct QLstring *s, *t;

        pattern(bytes, (long)sizeof(bytes), 5);

        /* Within the room: the same chunk comes back, nothing is allocated. */
        s = QLstring_new(cx);
        fake_reset();
        t = QLstring_append_chararray(cx, s, bytes, 10);
        CHECK(t == s && s->length == 10);
        CHECK_EQ(fake_nallocs + fake_ncards, 0);

        /* Past the room: the chunk is filled, the rest goes into new chunks and
           the last of them comes back; one barrier call for the link. */
        t = QLstring_append_chararray(cx, t, bytes + 10, 2 * BUFF);
        CHECK(t == last_chunk(s) && t != s);
        CHECK(holds(s, bytes, 2 * BUFF + 10));
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == s && fake_cards[0].pointed_obj == s->next);

        /* From an inner chunk the append still lands at the end; nothing
           appended gives the last chunk. */
        t = QLstring_append_cstring(cx, s, "xyz");
        CHECK(t == last_chunk(s));
        memcpy(expect, bytes, (size_t)2 * BUFF + 10);
        memcpy(expect + 2 * BUFF + 10, "xyz", 3);
        CHECK(holds(s, expect, 2 * BUFF + 13));
        CHECK(QLstring_append_chararray(cx, s, bytes, 0) == t);
        CHECK(QLstring_append_chararray(cx, s, bytes, -4) == t);
        CHECK(holds(s, expect, 2 * BUFF + 13));
}

/* The library's unchecked append, for every short length (copied in place
   by loads and stores that may overlap) and longer ones, into a last chunk
   with room to spare, exactly enough room and too little, from the chain's
   head: the bytes land whole and in order, and the last chunk comes back. */
static void
test_put(struct GC_context *cx)
{
        static const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40, BUFF, BUFF + 1};
        char bytes[2 * 128];
        char expect[4 * 128];
        int k, filled;

        pattern(bytes, (long)sizeof(bytes), 3);
        for (k = 0; k < (int)(sizeof lengths / sizeof lengths[0]); k++) {
                for (filled = BUFF - 20; filled <= BUFF; filled++) {
                        int n = lengths[k];
                        struct QLstring *s = QLstring_new_from_chararray(cx, bytes + 100, filled);
                        const struct QLstring *t = QLstring_put(cx, s, bytes, n);
                        memcpy(expect, bytes + 100, (size_t)filled);
                        memcpy(expect + filled, bytes, (size_t)n);
                        CHECK(t == last_chunk(s));
                        CHECK(holds(s, expect, filled + n));
                        CHECK_EQ(chunk_count(s), 1 + (filled + n - 1) / BUFF);
                }
        }
}

static void
test_append_room(struct GC_context *cx)
{
        char bytes[128];
        struct QLstring *s, *t;
        unsigned char *room;

        pattern(bytes, (long)sizeof(bytes), 9);

        /* Room that fits stays in the last chunk. */
        s = QLstring_new_from_chararray(cx, bytes, BUFF - 8);
        t = s;
        fake_reset();
        room = QLstring_append_room(cx, &t, 8);
        CHECK(t == s && room == (unsigned char *)s->buff + BUFF - 8 && s->length == BUFF);
        CHECK_EQ(fake_nallocs, 0);
        memcpy(room, "ABCDEFGH", 8);

        /* Room that does not fit begins a new chunk; the old one keeps its free
           bytes, which are no part of the string. */
        s = QLstring_new_from_chararray(cx, bytes, BUFF - 3);
        t = s;
        fake_reset();
        room = QLstring_append_room(cx, &t, 4);
        CHECK(t == s->next && t->length == 4 && room == (unsigned char *)t->buff);
        CHECK(s->length == BUFF - 3);
        CHECK_EQ(fake_nallocs, 1);
        CHECK_EQ(fake_ncards, 1);
        memcpy(room, "WXYZ", 4);
        {
                char expect[128];
                memcpy(expect, bytes, (size_t)BUFF - 3);
                memcpy(expect + BUFF - 3, "WXYZ", 4);
                CHECK(holds(s, expect, BUFF + 1));
        }
}

static void
test_append_decimal(struct GC_context *cx)
{
        static const struct {
                unsigned long long magnitude;
                int negative;
                const char *text;
        } cases[] = {
                {0, 0, "0"},
                {7, 1, "-7"},
                {4294967295ULL, 0, "4294967295"},
                {4294967296ULL, 0, "4294967296"},
                {9223372036854775808ULL, 1, "-9223372036854775808"},
                {18446744073709551615ULL, 0, "18446744073709551615"},
        };
        size_t k;
        struct QLstring *s, *t;

        for (k = 0; k < sizeof(cases) / sizeof(cases[0]); k++) {
                s = QLstring_new(cx);
                t = QLstring_append_decimal(cx, s, cases[k].magnitude, cases[k].negative);
                CHECK(t == s);
                CHECK(holds(s, cases[k].text, (long)strlen(cases[k].text)));
        }

        /* Digits that run over the end of a chunk go on in the next one. */
        {
                char bytes[128];
                char expect[160];
                pattern(bytes, (long)sizeof(bytes), 3);
                s = QLstring_new_from_chararray(cx, bytes, BUFF - 2);
                t = QLstring_append_decimal(cx, s, 123456ULL, 1);
                CHECK(t == s->next);
                memcpy(expect, bytes, (size_t)BUFF - 2);
                memcpy(expect + BUFF - 2, "-123456", 7);
                CHECK(holds(s, expect, BUFF + 5));
        }
}

/* The string's record and printed form appended after an existing chain. */
static void
test_string_codecs(struct GC_context *cx)
{
        char bytes[300];
        char expect[320];
        struct QLstring *s, *t, *x;
        unsigned int length = 0;
        size_t i;

        /* printable bytes, which the printer copies as they are */
        pattern(bytes, (long)sizeof(bytes), 1);
        for (i = 0; i < sizeof(bytes); i++) {
                unsigned char c = (unsigned char)bytes[i];
                if (c < 32 || c > 126 || c == '"' || c == '\\') {
                        bytes[i] = 'q';
                }
        }

        /* 250 bytes over three chunks: the length word 254, then the bytes. */
        x = QLstring_new_from_chararray(cx, bytes, 250);
        s = QLstring_new_from_cstring(cx, "head");
        t = QLstring_tlvencode_append(cx, s, x, &length);
        CHECK_EQ(length, 254);
        CHECK(t == last_chunk(s));
        memcpy(expect, "head\0\0\0\376", 8);
        memcpy(expect + 8, bytes, 250);
        CHECK(holds(s, expect, 258));
        CHECK(!shares_chunk(s, x));

        /* A NULL string is the record of the empty one; the count may be NULL. */
        s = QLstring_new(cx);
        t = QLstring_tlvencode_append(cx, s, NULL, &length);
        CHECK_EQ(length, 4);
        CHECK(holds(s, "\0\0\0\4", 4));
        t = QLstring_tlvencode_append(cx, t, NULL, NULL);
        CHECK(holds(s, "\0\0\0\4\0\0\0\4", 8));

        /* The printed form goes after the chain's bytes; a NULL string prints
           as the empty one. */
        s = QLstring_new_from_cstring(cx, "[");
        t = QLstring_show_append(cx, s, x);
        CHECK(t == last_chunk(s));
        memcpy(expect, "[ \"", 3);
        memcpy(expect + 3, bytes, 250);
        memcpy(expect + 253, "\"", 1);
        CHECK(holds(s, expect, 254));
        s = QLstring_new(cx);
        QLstring_show_append(cx, s, NULL);
        CHECK(holds(s, " \"\"", 3));
}

int
main(void)
{
        struct GC_context *cx = fake_cx();
        test_append_bytes(cx);
        test_put(cx);
        test_append_room(cx);
        test_append_decimal(cx);
        test_string_codecs(cx);
        CHECK_EQ(fake_bad_allocs, 0);
        return check_finish("test_tail");
}
