/* The printer and its byte escape table. */
#include "QLstring.c"
#include "qls_test.h"

/* The text of byte b in the printed form, by the rules of the escape table. */
static const char *
escape_of(int b, char *out)
{
        static const char letters[] = "abtnvfr";  /* bytes 7 to 13 */
        if (b == 0) {
                strcpy(out, "\\0");
        } else if (b >= 7 && b <= 13) {
                out[0] = '\\';
                out[1] = letters[b - 7];
                out[2] = '\0';
        } else if (b == '"' || b == '\\') {
                out[0] = '\\';
                out[1] = (char)b;
                out[2] = '\0';
        } else if (b >= 32 && b <= 126) {
                out[0] = (char)b;
                out[1] = '\0';
        } else {
                sprintf(out, "\\%03o", b);
        }
        return out;
}

static char printed[8192];

/* The printed form of s as a C string (the tests print no NUL byte). */
static const char *
show(struct GC_context *cx, const struct QLstring *s)
{
        long n = QLstring_to_cstring(cx, QLstring_show(cx, s), printed, (SSIZE_T)sizeof(printed));
        CHECK(n < (long)sizeof(printed));
        return printed;
}

/* Reads the body of a C string literal back into bytes: simple escapes and
   up to three octal digits, as the generated string reader does. */
static long
unescape(const char *in, char *out)
{
        static const char letters[] = "abtnvfr";
        long n = 0;
        while (*in != '\0') {
                if (*in != '\\') {
                        out[n++] = *in++;
                        continue;
                }
                in++;
                if (*in >= '0' && *in <= '7') {
                        int v = 0, d;
                        for (d = 0; d < 3 && *in >= '0' && *in <= '7'; d++) {
                                v = v * 8 + (*in++ - '0');
                        }
                        out[n++] = (char)v;
                } else if (strchr(letters, *in) != NULL) {
                        out[n++] = (char)(7 + (strchr(letters, *in) - letters));
                        in++;
                } else {
                        out[n++] = *in++;
                }
        }
        return n;
}

static void
test_every_byte(struct GC_context *cx)
{
        char one, text[8], expect[16];
        int b;
        for (b = 0; b < 256; b++) {
                one = (char)b;
                sprintf(expect, " \"%s\"", escape_of(b, text));
                CHECK(strcmp(show(cx, QLstring_new_from_chararray(cx, &one, 1)), expect) == 0);
        }
        /* The table's worked example: eleven characters between the quotes. */
        CHECK(strcmp(show(cx, QLstring_new_from_chararray(cx, "\x61\x09\x22\x5C\xC8", 5)),
                     " \"a\\t\\\"\\\\\\310\"") == 0);
        CHECK_EQ(strlen(printed), 14);
}

static void
test_layouts(struct GC_context *cx)
{
        /* Twelve bytes with escapes first, inside, last and in a row, in several chunkings. */
        static const char bytes[] = "\nab\t\t\"c\\\x01" "de\xff";
        static const char expect[] = " \"\\nab\\t\\t\\\"c\\\\\\001de\\377\"";
        static const struct {
                int n;
                int lens[8];
        } layouts[] = {
                {1, {12}},
                {3, {1, 10, 1}},
                {8, {0, 2, 0, 4, 3, 0, 3, 0}},
                {5, {5, 1, 1, 5, 0}},
        };
        size_t k;
        for (k = 0; k < sizeof(layouts) / sizeof(layouts[0]); k++) {
                CHECK(strcmp(show(cx, chain_of(cx, layouts[k].lens, layouts[k].n, bytes)), expect) == 0);
        }
        CHECK(strcmp(show(cx, QLstring_new(cx)), " \"\"") == 0);
        CHECK(strcmp(show(cx, NULL), " \"\"") == 0);
        CHECK(strcmp(show(cx, QLstring_new_from_cstring(cx, "plain text")), " \"plain text\"") == 0);
}

/* A NUL before an octal digit is written with three digits, so that the text reads back. */
static void
test_nul_before_digit(struct GC_context *cx)
{
        static const struct {
                int n;
                int lens[4];
                const char *bytes;
                const char *expect;
        } cases[] = {
                {1, {2}, "\0" "1", " \"\\0001\""},
                {1, {2}, "\0" "7", " \"\\0007\""},
                {1, {2}, "\0" "8", " \"\\08\""},
                {1, {2}, "\0" "a", " \"\\0a\""},
                {1, {1}, "\0", " \"\\0\""},
                {1, {3}, "\0\0" "5", " \"\\0\\0005\""},
                {2, {1, 1}, "\0" "0", " \"\\0000\""},       /* the digit opens the next chunk */
                {4, {1, 0, 0, 1}, "\0" "3", " \"\\0003\""}, /* behind empty chunks */
                {3, {1, 0, 1}, "\0" "x", " \"\\0x\""},
                {2, {1, 0}, "\0", " \"\\0\""},
        };
        char back[16];
        size_t k;
        for (k = 0; k < sizeof(cases) / sizeof(cases[0]); k++) {
                const struct QLstring *s = chain_of(cx, cases[k].lens, cases[k].n, cases[k].bytes);
                long n = QLstring_length(cx, s);
                const char *p = show(cx, s);
                CHECK(strcmp(p, cases[k].expect) == 0);
                /* the body between the quotes reads back as the same bytes */
                printed[strlen(printed) - 1] = '\0';
                CHECK_EQ(unescape(p + 2, back), n);
                CHECK(memcmp(back, cases[k].bytes, (size_t)n) == 0);
        }
}

static void
test_long(struct GC_context *cx)
{
        char bytes[600], back[600];
        struct QLstring *x, *r;
        long n;

        /* Every byte value, several times, across chunks: the text reads back whole. */
        pattern(bytes, 600, 0);
        x = QLstring_new_from_chararray(cx, bytes, 600);
        r = QLstring_show(cx, x);
        CHECK(chunk_count(r) > 1);
        n = QLstring_to_cstring(cx, r, printed, (SSIZE_T)sizeof(printed));
        CHECK(n > BUFF && n < (long)sizeof(printed));
        CHECK(printed[0] == ' ' && printed[1] == '"' && printed[n - 1] == '"');
        printed[n - 1] = '\0';
        CHECK_EQ(unescape(printed + 2, back), 600);
        CHECK(memcmp(back, bytes, 600) == 0);

        /* The result shares nothing with x. */
        CHECK(!shares_chunk(r, x));
        QLstring_add_cstring(cx, r, "more");
        CHECK(holds(x, bytes, 600));

        /* 500 bytes of 1, four characters each. */
        memset(bytes, 1, 500);
        n = QLstring_length(cx, QLstring_show(cx, QLstring_new_from_chararray(cx, bytes, 500)));
        CHECK_EQ(n, 3 + 4 * 500);
}

int
main(void)
{
        struct GC_context *cx = fake_cx();
        test_every_byte(cx);
        test_layouts(cx);
        test_nul_before_digit(cx);
        test_long(cx);
        CHECK_EQ(fake_bad_allocs, 0);
        return check_finish("test_show");
}
