/* QLstring_write: one gather write straight from the chunks. */
#include <errno.h>
#include <sys/uio.h>
#include <unistd.h>

/* Every writev of the string code passes through here first. */
static ssize_t recording_writev(int fd, const struct iovec *iov, int iovcnt);
#define writev recording_writev
#include "QLstring.c"
#undef writev
#include "qls_test.h"

static int writev_calls;
static int last_iovcnt;
static size_t last_lens[1100];

static ssize_t
recording_writev(int fd, const struct iovec *iov, int iovcnt)
{
        int k;
        writev_calls++;
        last_iovcnt = iovcnt;
        for (k = 0; k < iovcnt && k < 1100; k++) {
                last_lens[k] = iov[k].iov_len;
        }
        return writev(fd, iov, iovcnt);
}

static int pipefd[2];

/* Writes through a pipe; checks the result, the entries handed over and the bytes that arrived. */
static void
check_write(struct GC_context *cx, const struct QLstring *s, int startpos, long count,
            long expect_result, const char *expect_bytes, int expect_calls, int expect_entries,
            const size_t *expect_lens)
{
        static char got[4096];
        long result;
        int k;

        writev_calls = 0;
        last_iovcnt = 0;
        result = QLstring_write(cx, s, startpos, pipefd[1], count);
        CHECK_EQ(result, expect_result);
        CHECK_EQ(writev_calls, expect_calls);
        if (expect_calls == 1) {
                CHECK_EQ(last_iovcnt, expect_entries);
                for (k = 0; expect_lens != NULL && k < expect_entries; k++) {
                        CHECK_EQ(last_lens[k], expect_lens[k]);
                }
        }
        if (expect_result > 0) {
                CHECK_EQ(read(pipefd[0], got, (size_t)expect_result), expect_result);
                CHECK(memcmp(got, expect_bytes, (size_t)expect_result) == 0);
        }
}

int
main(void)
{
        struct GC_context *cx = fake_cx();
        char bytes[3 * 128];
        int ones[1100];
        const struct QLstring *s;
        int k;

        if (pipe(pipefd) != 0) {
                perror("pipe");
                return 1;
        }
        pattern(bytes, (long)sizeof(bytes), 5);
        s = QLstring_new_from_chararray(cx, bytes, 3 * BUFF);
        {
                /* Three full chunks from 0: one call of three entries. */
                const size_t lens[] = {BUFF, BUFF, BUFF};
                check_write(cx, s, 0, 10000, 3 * BUFF, bytes, 1, 3, lens);
        }
        {
                /* Start inside the second chunk: entry 0 runs to that chunk's end. */
                const size_t lens[] = {BUFF - 5, BUFF};
                check_write(cx, s, BUFF + 5, 10000, 2 * BUFF - 5, bytes + BUFF + 5, 1, 2, lens);
        }
        {
                /* A count below the rest of the start chunk: one shortened entry. */
                const size_t lens[] = {3};
                check_write(cx, s, 2, 3, 3, bytes + 2, 1, 1, lens);
        }
        {
                /* A count that ends inside a later chunk shortens the last entry. */
                const size_t lens[] = {BUFF, 7};
                check_write(cx, s, 0, BUFF + 7, BUFF + 7, bytes, 1, 2, lens);
        }
        {
                /* A count of 0, or a negative one, inside the string: one entry of 0 bytes. */
                const size_t lens[] = {0};
                check_write(cx, s, 4, 0, 0, bytes, 1, 1, lens);
                check_write(cx, s, 4, -9, 0, bytes, 1, 1, lens);
        }
        /* At or behind the end, and for the empty string: 0 without a call. */
        check_write(cx, s, 3 * BUFF, 10, 0, bytes, 0, 0, NULL);
        check_write(cx, s, 3 * BUFF + 50, 10, 0, bytes, 0, 0, NULL);
        check_write(cx, QLstring_new(cx), 0, 10, 0, bytes, 0, 0, NULL);
        /* A negative start is refused. */
        check_write(cx, s, -1, 10, -1, bytes, 0, 0, NULL);
        {
                /* A start at a chunk's end passes over the empty chunks behind it. */
                static const int lens_in[] = {5, 0, 0, 4};
                const size_t lens[] = {4};
                check_write(cx, chain_of(cx, lens_in, 4, bytes), 5, 100, 4, bytes + 5, 1, 1, lens);
        }
        {
                /* Empty chunks behind the start give entries of 0 bytes. */
                static const int lens_in[] = {3, 0, 2, 0};
                const size_t lens[] = {3, 0, 2, 0};
                check_write(cx, chain_of(cx, lens_in, 4, bytes), 0, 100, 5, bytes, 1, 4, lens);
        }
        {
                /* More chunks than the vector's 1024 entries: the first 1024 are written. */
                static char many[1100];
                for (k = 0; k < 1100; k++) {
                        ones[k] = 1;
                }
                pattern(many, 1100, 9);
                s = chain_of(cx, ones, 1100, many);
                check_write(cx, s, 0, 5000, 1024, many, 1, 1024, NULL);
                check_write(cx, s, 10, 5000, 1024, many + 10, 1, 1024, NULL);
                check_write(cx, s, 100, 1000, 1000, many + 100, 1, 1000, NULL);
        }
        /* A failing writev reports -1 with its errno. */
        errno = 0;
        CHECK_EQ(QLstring_write(cx, QLstring_new_from_cstring(cx, "x"), 0, -1, 1), -1);
        CHECK_EQ(errno, EBADF);
        CHECK_EQ(fake_bad_allocs, 0);
        return check_finish("test_write");
}
