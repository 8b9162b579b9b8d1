/* Appending bytes and strings, with the write barrier on every link. */
#include "QLstring.c"
#include "qls_test.h"

static void
test_add_chararray(struct GC_context *cx)
{
        char bytes[4 * 128];
        char expect[5 * 128];
        struct QLstring *s, *r, *first_chunk;

        pattern(bytes, (long)sizeof(bytes), 7);

        /* 30 bytes into an empty string stay in its one chunk. */
        s = QLstring_new(cx);
        fake_reset();
        r = QLstring_add_chararray(cx, s, bytes, 30);
        CHECK(r == s);
        CHECK(s->next == NULL && s->length == 30);
        CHECK(holds(s, bytes, 30));
        CHECK_EQ(fake_nallocs + fake_ncards, 0);

        /* Exactly the free room fills the chunk; one byte more starts a new chunk. */
        QLstring_add_chararray(cx, s, bytes + 30, BUFF - 30);
        CHECK(s->next == NULL && s->length == BUFF);
        CHECK_EQ(fake_nallocs + fake_ncards, 0);
        QLstring_add_chararray(cx, s, "!", 1);
        CHECK(s->next != NULL && s->next->length == 1 && s->next->buff[0] == '!');
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == s && fake_cards[0].pointed_obj == s->next);

        /* 30 bytes behind BUFF - 20: 20 fill the chunk, 10 go into one new chunk. */
        s = QLstring_new_from_chararray(cx, bytes, BUFF - 20);
        fake_reset();
        QLstring_add_chararray(cx, s, bytes + 100, 30);
        {
                static const int lens[] = {BUFF, 10};
                CHECK(same_lens(s, lens, 2));
        }
        memcpy(expect, bytes, (size_t)BUFF - 20);
        memcpy(expect + BUFF - 20, bytes + 100, 30);
        CHECK(holds(s, expect, BUFF + 10));
        CHECK_EQ(fake_nallocs, 1);
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == s && fake_cards[0].pointed_obj == s->next);

        /* More than two chunks' worth into an empty string: one barrier call, for the one link
           into the old chain. */
        s = QLstring_new(cx);
        fake_reset();
        QLstring_add_chararray(cx, s, bytes, 2 * BUFF + 50);
        {
                static const int lens[] = {BUFF, BUFF, 50};
                CHECK(same_lens(s, lens, 3));
        }
        CHECK(holds(s, bytes, 2 * BUFF + 50));
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == s && fake_cards[0].pointed_obj == s->next);

        /* Nothing, the empty C string and a negative count change nothing. */
        s = QLstring_new_from_chararray(cx, bytes, 5);
        fake_reset();
        CHECK(QLstring_add_chararray(cx, s, bytes, 0) == s);
        CHECK(QLstring_add_chararray(cx, s, NULL, 0) == s);
        CHECK(QLstring_add_chararray(cx, s, bytes, -3) == s);
        CHECK(QLstring_add_cstring(cx, s, "") == s);
        CHECK(s->next == NULL && s->length == 5);
        CHECK_EQ(fake_nallocs + fake_ncards, 0);

        /* NUL bytes go in with a count; a C string ends at its NUL. */
        s = QLstring_new(cx);
        QLstring_add_chararray(cx, s, "a\0b", 3);
        QLstring_add_cstring(cx, s, "c\0d");
        CHECK(holds(s, "a\0bc", 4));

        /* An inner chunk as lhs: the bytes go to the end of the whole chain. */
        s = QLstring_new_from_chararray(cx, bytes, 2 * BUFF + 3);
        first_chunk = s;
        r = QLstring_add_cstring(cx, s->next, "xyz");
        CHECK(r == first_chunk->next);
        memcpy(expect, bytes, (size_t)2 * BUFF + 3);
        memcpy(expect + 2 * BUFF + 3, "xyz", 3);
        CHECK(holds(first_chunk, expect, 2 * BUFF + 6));
}

static void
test_add_QLstring(struct GC_context *cx)
{
        static const int empty_first[] = {0, 2};
        struct QLstring *a, *b, *r;

        /* Joining links b's own chunks, with one barrier call for the link. */
        a = QLstring_new_from_cstring(cx, "abc");
        b = QLstring_new_from_cstring(cx, "def");
        fake_reset();
        r = QLstring_add_QLstring(cx, a, b);
        CHECK(r == a);
        CHECK(a->next == b);
        CHECK(holds(a, "abcdef", 6));
        CHECK_EQ(fake_nallocs, 0);
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == a && fake_cards[0].pointed_obj == b);

        /* Both now end in the same chunk: appending through either changes both. */
        QLstring_add_cstring(cx, b, "g");
        CHECK(holds(a, "abcdefg", 7));
        QLstring_add_cstring(cx, a, "h");
        CHECK(holds(b, "defgh", 5));

        /* A first chunk of length 0 stays inside the chain and adds no byte. */
        a = QLstring_new_from_cstring(cx, "xy");
        QLstring_add_QLstring(cx, a, chain_of(cx, empty_first, 2, "zw"));
        CHECK_EQ(chunk_count(a), 3);
        CHECK_EQ(a->next->length, 0);
        CHECK(holds(a, "xyzw", 4));
}

/* Joining a string to itself, or to a chunk that its chain passes through,
   appends a copy: the chain stays finite and reads as the two strings one
   after the other. */
static void
test_add_shared(struct GC_context *cx)
{
        char bytes[3 * 128];
        char expect[8 * 128];
        struct QLstring *a;

        pattern(bytes, (long)sizeof(bytes), 11);

        a = QLstring_new_from_chararray(cx, bytes, BUFF + 9);
        fake_reset();
        QLstring_add_QLstring(cx, a, a);
        memcpy(expect, bytes, (size_t)BUFF + 9);
        memcpy(expect + BUFF + 9, bytes, (size_t)BUFF + 9);
        CHECK_EQ(chunk_count(a), 4);
        CHECK(holds(a, expect, 2 * BUFF + 18));
        CHECK_EQ(fake_ncards, 1);
        CHECK(fake_cards[0].card_obj == a->next && fake_cards[0].pointed_obj == a->next->next);

        /* A middle chunk of the chain as rhs: its bytes and those after it, copied. */
        a = QLstring_new_from_chararray(cx, bytes, 2 * BUFF + 5);
        QLstring_add_QLstring(cx, a, a->next);
        memcpy(expect, bytes, (size_t)2 * BUFF + 5);
        memcpy(expect + 2 * BUFF + 5, bytes + BUFF, (size_t)BUFF + 5);
        CHECK(holds(a, expect, 3 * BUFF + 10));

        /* The single last chunk itself as rhs. */
        a = QLstring_new_from_chararray(cx, bytes, BUFF + 2);
        QLstring_add_QLstring(cx, a, a->next);
        memcpy(expect, bytes, (size_t)BUFF + 2);
        memcpy(expect + BUFF + 2, bytes + BUFF, 2);
        CHECK(holds(a, expect, BUFF + 4));
}

/* The join does not walk rhs, so it costs the same however long rhs is: an
   rhs whose last link is poisoned joins without the link being read. */
static void
test_add_does_not_walk_rhs(struct GC_context *cx)
{
        static const int lens[] = {3, 3};
        struct QLstring *a, *b;

        a = QLstring_new_from_cstring(cx, "ab");
        b = chain_of(cx, lens, 2, "cdefgh");
        b->next->next = (struct QLstring *)(void *)&lens; /* not a chunk: reading through it is a fault */
        QLstring_add_QLstring(cx, a, b);
        b->next->next = NULL;
        CHECK(a->next == b);
        CHECK(holds(a, "abcdefgh", 8));
}

int
main(void)
{
        struct GC_context *cx = fake_cx();
        test_add_chararray(cx);
        test_add_QLstring(cx);
        test_add_shared(cx);
        test_add_does_not_walk_rhs(cx);
        CHECK_EQ(fake_bad_allocs, 0);
        return check_finish("test_append");
}
