#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include "00Library.h"
/* The first definition of every object of a library: a linker that meets the
   objects of two kelvarn runs names the rule first. */
void kelvarn_link_one_library_per_program_QLstring(void);
void kelvarn_link_one_library_per_program_QLstring(void) {}
#define QLSTRING_SIZE (128)
#define QLSTRING_BUFF_SIZE (QLSTRING_SIZE - sizeof(void*) - sizeof(int))
/*
 * A string is a chain of chunks; its bytes are the first `length' bytes of
 * each chunk's buff, in chain order, without terminator. NULL (a field
 * that new left unset) is the empty string to every function that only
 * reads a string; a function that writes into one stops the program when
 * it is NULL, naming itself, and so does a function that allocates when it
 * is given no context, or that reads bytes, a C string or writes into a
 * buffer that is NULL (GC_REQUIRE, in every build).
 */
struct QLstring {
        struct QLstring* next;
        int length;
        char buff[QLSTRING_BUFF_SIZE];
};
static struct QLstring *
QLstring_alloc(struct GC_context *cx)
{
        return GC_alloc_young(cx, 1 /*QLstring*/, sizeof(struct QLstring));
}
struct QLstring*
QLstring_new(struct GC_context* cx)
{
        struct QLstring* qls;

        GC_REQUIRE(cx != NULL, "QLstring_new", "NULL context");
        qls = QLstring_alloc(cx);
        qls->next = NULL;
        qls->length = 0;
        return qls;
}
struct QLstring*
QLstring_new_from_chararray(struct GC_context* cx, const char* buff, SSIZE_T bufflen)
{
        struct QLstring* retval;
        struct QLstring* qls_p;
        const char* buff_p;
        SSIZE_T restlen;

        GC_REQUIRE(cx != NULL, "QLstring_new_from_chararray", "NULL context");
        GC_REQUIRE(buff != NULL || bufflen <= 0, "QLstring_new_from_chararray", "NULL bytes");
        retval = QLstring_alloc(cx);
        qls_p = retval;
        buff_p = buff;
        restlen = bufflen < 0 ? 0 : bufflen;
        for (;;) {
                if (restlen <= (SSIZE_T)QLSTRING_BUFF_SIZE) {
                        qls_p->next = NULL;
                        qls_p->length = (int)restlen;
                        if (restlen > 0) {
                                memcpy(qls_p->buff, buff_p, (size_t)restlen);
                        }
                        break;
                }
                qls_p->next = QLstring_alloc(cx);
                qls_p->length = (int)QLSTRING_BUFF_SIZE;
                memcpy(qls_p->buff, buff_p, QLSTRING_BUFF_SIZE);
                buff_p += QLSTRING_BUFF_SIZE;
                qls_p = qls_p->next;
                restlen -= (SSIZE_T)QLSTRING_BUFF_SIZE;
        }
        return retval;
}
struct QLstring*
QLstring_new_from_cstring(struct GC_context* cx, const char* buff)
{
        GC_REQUIRE(cx != NULL, "QLstring_new_from_cstring", "NULL context");
        GC_REQUIRE(buff != NULL, "QLstring_new_from_cstring", "NULL C string");
        return QLstring_new_from_chararray(cx, buff, (SSIZE_T)strlen(buff));
}
struct QLstring*
QLstring_clone(struct GC_context* cx, const struct QLstring* src)
{
        struct QLstring* retval;
        struct QLstring* dst_p;
        const struct QLstring* src_p;

        GC_REQUIRE(cx != NULL, "QLstring_clone", "NULL context");
        if (src == NULL) {
                return QLstring_new(cx);
        }
        retval = QLstring_alloc(cx);
        dst_p = retval;
        src_p = src;
        for (;;) {
                *dst_p = *src_p;
                if (dst_p->next == NULL) {
                        break;
                }
                dst_p->next = QLstring_alloc(cx);
                dst_p = dst_p->next;
                src_p = src_p->next;
        }
        return retval;
}
SSIZE_T
QLstring_length(struct GC_context* cx __attribute__((unused)), const struct QLstring* qls)
{
        SSIZE_T retval;
        const struct QLstring* p;

        retval = 0;
        for (p = qls; p != NULL; p = p->next) {
                retval += p->length;
        }
        return retval;
}
SSIZE_T
QLstring_to_chararray(struct GC_context* cx __attribute__((unused)),
                      const struct QLstring* qls, char* buff, SSIZE_T bufflen)
{
        const struct QLstring* qls_p;
        int length;
        SSIZE_T retval;
        int flag;

        GC_REQUIRE(buff != NULL || bufflen <= 0, "QLstring_to_chararray", "NULL buffer");
        qls_p = qls;
        retval = 0;
        flag = (bufflen <= 0);  /* an empty buffer is full from the start */
        while (qls_p != NULL) {
                length = qls_p->length;
                if (flag == 0) {
                        if ((SSIZE_T)length >= bufflen - retval) {
                                memcpy(buff + retval, qls_p->buff, (size_t)(bufflen - retval));
                                flag = 1;
                        } else {
                                memcpy(buff + retval, qls_p->buff, (size_t)length);
                        }
                }
                retval += length;
                qls_p = qls_p->next;
        }
        return retval;
}
SSIZE_T
QLstring_to_cstring(struct GC_context* cx __attribute__((unused)),
                    const struct QLstring* qls, char* buff, SSIZE_T bufflen)
{
        SSIZE_T retval;

        GC_REQUIRE(buff != NULL || bufflen <= 0, "QLstring_to_cstring", "NULL buffer");
        if (bufflen <= 0) {
                /* no room even for the terminator: write nothing */
                return QLstring_length(cx, qls);
        }
        /* the bytes that fit before the terminator, then the terminator */
        retval = QLstring_to_chararray(cx, qls, buff, bufflen - 1);
        buff[retval < bufflen - 1 ? retval : bufflen - 1] = '\0';
        return retval;
}
int QLstring_set_from_cstring(struct GC_context* cx, struct QLstring* qls, char* buff)
{
        struct QLstring* qls_p;
        char* buff_p;
        SSIZE_T restlen;

        GC_REQUIRE(cx != NULL, "QLstring_set_from_cstring", "NULL context");
        GC_REQUIRE(qls != NULL, "QLstring_set_from_cstring", "NULL string");
        GC_REQUIRE(buff != NULL, "QLstring_set_from_cstring", "NULL C string");
        restlen = (SSIZE_T)strlen(buff);
        qls_p = qls;
        buff_p = buff;
        for (;;) {
                if (restlen <= (SSIZE_T)QLSTRING_BUFF_SIZE) {
                        qls_p->next = NULL; /* XXX free the qls_p->next */
                        qls_p->length = (int)restlen;
                        memcpy(qls_p->buff, buff_p, (size_t)restlen);
                        break;
                }
                if (qls_p->next == NULL) {
                        qls_p->next = QLstring_alloc(cx);
                        GC_add_card(cx, qls_p, qls_p->next);
                        qls_p->next->next = NULL;
                }
                qls_p->length = (int)QLSTRING_BUFF_SIZE;
                memcpy(qls_p->buff, buff_p, QLSTRING_BUFF_SIZE);
                buff_p += QLSTRING_BUFF_SIZE;
                restlen -= (SSIZE_T)QLSTRING_BUFF_SIZE;
                qls_p = qls_p->next;
        }
        return 0;
}
struct QLstring*
QLstring_add_QLstring(struct GC_context* cx, struct QLstring* lhs, struct QLstring* rhs)
{
        struct QLstring* p;
        int shared;

        /*
         * rhs met on the walk to the last chunk is lhs itself or a chunk after
         * it: linking it would close a loop, so a copy goes in instead. rhs is
         * not walked, so the join costs the same however long rhs is; a rhs
         * that reaches the chain of lhs only further on is the caller's to
         * avoid (see QLstring.h).
         */
        GC_REQUIRE(cx != NULL, "QLstring_add_QLstring", "NULL context");
        GC_REQUIRE(lhs != NULL, "QLstring_add_QLstring", "NULL string");
        if (rhs == NULL) {
                return lhs; /* the empty string */
        }
        shared = 0;
        for (p = lhs;; p = p->next) {
                shared |= (p == rhs);
                if (p->next == NULL) {
                        break;
                }
        }
        if (shared) {
                rhs = QLstring_clone(cx, rhs);
        }
        p->next = rhs;
        GC_add_card(cx, p, p->next);
        return lhs;
}
struct QLstring*
QLstring_add_chararray(struct GC_context* cx, struct QLstring* lhs, const char* buff, SSIZE_T bufflen)
{
        struct QLstring* p;
        SSIZE_T first_len;

        GC_REQUIRE(cx != NULL, "QLstring_add_chararray", "NULL context");
        GC_REQUIRE(lhs != NULL, "QLstring_add_chararray", "NULL string");
        GC_REQUIRE(buff != NULL || bufflen <= 0, "QLstring_add_chararray", "NULL bytes");
        if (bufflen <= 0) {
                return lhs;
        }
        for (p = lhs; p->next != NULL; p = p->next) {
        }
        first_len = (SSIZE_T)QLSTRING_BUFF_SIZE - p->length;
        if (bufflen <= first_len) {
                memcpy(p->buff + p->length, buff, (size_t)bufflen);
                p->length += (int)bufflen;
        } else {
                memcpy(p->buff + p->length, buff, (size_t)first_len);
                p->next = QLstring_new_from_chararray(cx, buff + first_len, bufflen - first_len);
                p->length = (int)QLSTRING_BUFF_SIZE;
                GC_add_card(cx, p, p->next);
        }
        return lhs;
}
struct QLstring*
QLstring_add_cstring(struct GC_context* cx, struct QLstring* lhs, const char* buff)
{
        GC_REQUIRE(cx != NULL, "QLstring_add_cstring", "NULL context");
        GC_REQUIRE(lhs != NULL, "QLstring_add_cstring", "NULL string");
        GC_REQUIRE(buff != NULL, "QLstring_add_cstring", "NULL C string");
        return QLstring_add_chararray(cx, lhs, buff, (SSIZE_T)strlen(buff));
}
/*
 * Appending at the end of a chain that is being built. Each function goes
 * from `tail' to the last chunk of its chain, appends there and returns the
 * last chunk afterwards, so a caller that passes back what the call before
 * returned never walks the chain again. The engine allocates without
 * collecting, so the chunks and the pointers into them stay where they are
 * until the caller's next collection.
 */
struct QLstring*
QLstring_append_chararray(struct GC_context* cx, struct QLstring* tail, const char* buff, SSIZE_T bufflen)
{
        struct QLstring* p;
        SSIZE_T room;

        GC_REQUIRE(cx != NULL, "QLstring_append_chararray", "NULL context");
        GC_REQUIRE(tail != NULL, "QLstring_append_chararray", "NULL string");
        GC_REQUIRE(buff != NULL || bufflen <= 0, "QLstring_append_chararray", "NULL bytes");
        for (p = tail; p->next != NULL; p = p->next) {
        }
        if (bufflen <= 0) {
                return p;
        }
        room = (SSIZE_T)QLSTRING_BUFF_SIZE - p->length;
        if (bufflen <= room) {
                memcpy(p->buff + p->length, buff, (size_t)bufflen);
                p->length += (int)bufflen;
                return p;
        }
        memcpy(p->buff + p->length, buff, (size_t)room);
        p->length = (int)QLSTRING_BUFF_SIZE;
        p->next = QLstring_new_from_chararray(cx, buff + room, bufflen - room);
        GC_add_card(cx, p, p->next);
        for (p = p->next; p->next != NULL; p = p->next) {
        }
        return p;
}
/*
 * QLstring_append_chararray without its checks, for the library's own
 * printers (00Library.h), whose arguments are known good. Their texts are
 * short: one that fits in the last chunk is copied by two loads and stores
 * that may overlap, in less time than a call of memcpy takes.
 */
struct QLstring*
QLstring_put(struct GC_context* cx, struct QLstring* tail, const char* buff, long bufflen)
{
        struct QLstring* p;
        char* d;

        for (p = tail; p->next != NULL; p = p->next) {
        }
        if (bufflen <= 0 || bufflen > 16 || bufflen > (long)QLSTRING_BUFF_SIZE - p->length) {
                return QLstring_append_chararray(cx, p, buff, (SSIZE_T)bufflen);
        }
        d = p->buff + p->length;
        p->length += (int)bufflen;
        if (bufflen < 4) {
                d[0] = buff[0];
                d[bufflen / 2] = buff[bufflen / 2];
                d[bufflen - 1] = buff[bufflen - 1];
        } else if (bufflen <= 8) {
                memcpy(d, buff, 4);
                memcpy(d + bufflen - 4, buff + bufflen - 4, 4);
        } else {
                memcpy(d, buff, 8);
                memcpy(d + bufflen - 8, buff + bufflen - 8, 8);
        }
        return p;
}
struct QLstring*
QLstring_append_cstring(struct GC_context* cx, struct QLstring* tail, const char* buff)
{
        GC_REQUIRE(cx != NULL, "QLstring_append_cstring", "NULL context");
        GC_REQUIRE(tail != NULL, "QLstring_append_cstring", "NULL string");
        GC_REQUIRE(buff != NULL, "QLstring_append_cstring", "NULL C string");
        return QLstring_put(cx, tail, buff, (long)strlen(buff));
}
/*
 * `n' bytes of room at the end of the chain of *tail, all in one chunk: when
 * the last chunk has less room left, a new chunk is begun and the old one
 * keeps its unused room, which holds no byte of the string. *tail becomes
 * the chunk of the room; the caller writes the n bytes (now or later, say
 * a length word that is known only at the end).
 */
unsigned char*
QLstring_append_room(struct GC_context* cx, struct QLstring** tail, int n)
{
        struct QLstring* p;
        unsigned char* room;

        if (n < 0 || n > (int)QLSTRING_BUFF_SIZE) {
                abort();
        }
        GC_REQUIRE(cx != NULL, "QLstring_append_room", "NULL context");
        GC_REQUIRE(tail != NULL && *tail != NULL, "QLstring_append_room", "NULL string");
        for (p = *tail; p->next != NULL; p = p->next) {
        }
        if ((int)QLSTRING_BUFF_SIZE - p->length < n) {
                p->next = QLstring_new(cx);
                GC_add_card(cx, p, p->next);
                p = p->next;
        }
        room = (unsigned char*)p->buff + p->length;
        p->length += n;
        *tail = p;
        return room;
}
/* The decimal text of an integer: "-" when `negative', then `magnitude'. */
struct QLstring*
QLstring_append_decimal(struct GC_context* cx, struct QLstring* tail, unsigned long long magnitude, int negative)
{
        char digits[24];
        char* d;
        unsigned long low;

        GC_REQUIRE(cx != NULL, "QLstring_append_decimal", "NULL context");
        GC_REQUIRE(tail != NULL, "QLstring_append_decimal", "NULL string");
        d = digits + sizeof(digits);
        while (magnitude > 0xFFFFFFFFULL) {
                *--d = (char)('0' + (int)(magnitude % 10));
                magnitude /= 10;
        }
        low = (unsigned long)magnitude;
        do {
                *--d = (char)('0' + (int)(low % 10));
                low /= 10;
        } while (low != 0);
        if (negative) {
                *--d = '-';
        }
        return QLstring_put(cx, tail, d, (long)(digits + sizeof(digits) - d));
}
SSIZE_T
QLstring_write(struct GC_context* cx __attribute__((unused)),
               const struct QLstring* qls, int startpos, int fd, SSIZE_T s)
{
        struct iovec vector[1024];
        const int vector_max = (int)(sizeof(vector) / sizeof(vector[0]));
        const struct QLstring* qls_p;
        SSIZE_T passed;
        SSIZE_T total;
        int offset;
        int n;

        if (startpos < 0) {
                return -1;
        }
        if (s < 0) {
                s = 0;
        }
        if (qls == NULL) {
                return 0; /* the empty string: nothing from any position */
        }
        passed = 0;
        for (qls_p = qls; passed + qls_p->length <= startpos; qls_p = qls_p->next) {
                if (qls_p->next == NULL) {
                        return 0;
                }
                passed += qls_p->length;
        }
        offset = (int)(startpos - passed);
        vector[0].iov_base = (void *)(qls_p->buff + offset);
        vector[0].iov_len = (size_t)(qls_p->length - offset);
        total = qls_p->length - offset;
        n = 1;
        for (qls_p = qls_p->next; total < s && qls_p != NULL && n < vector_max; qls_p = qls_p->next) {
                vector[n].iov_base = (void *)qls_p->buff;
                vector[n].iov_len = (size_t)qls_p->length;
                total += qls_p->length;
                n++;
        }
        if (total > s) {
                vector[n - 1].iov_len -= (size_t)(total - s);
        }
        return writev(fd, vector, n);
}
/*
 * The string record of x at the end of the chain of tail: the length word
 * (4 + the byte count, most significant byte first), then a copy of the
 * bytes. A NULL x gives the record of the empty string. A record longer than
 * a length word can tell (4 GiB) ends the process.
 */
struct QLstring*
QLstring_tlvencode_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x, unsigned int * length)
{
        unsigned char* head;
        unsigned long long total;
        const struct QLstring* p;

        GC_REQUIRE(cx != NULL, "QLstring_tlvencode_append", "NULL context");
        GC_REQUIRE(tail != NULL, "QLstring_tlvencode_append", "NULL string");
        head = QLstring_append_room(cx, &tail, 4);
        total = 4;
        for (p = x; p != NULL; p = p->next) {
                total += (unsigned long long)p->length;
                if (total > 0xFFFFFFFFULL) {
                        abort();
                }
                tail = QLstring_put(cx, tail, p->buff, p->length);
        }
        head[0] = (unsigned char)((total >> 24) & 0xFF);
        head[1] = (unsigned char)((total >> 16) & 0xFF);
        head[2] = (unsigned char)((total >> 8) & 0xFF);
        head[3] = (unsigned char)(total & 0xFF);
        if (length != NULL) {
                *length = (unsigned int)total;
        }
        return tail;
}
struct QLstring*
QLstring_tlvencode(struct GC_context* cx, const struct QLstring* x, unsigned int * length)
{
        struct QLstring* retval;

        GC_REQUIRE(cx != NULL, "QLstring_tlvencode", "NULL context");
        retval = QLstring_new(cx);
        (void)QLstring_tlvencode_append(cx, retval, x, length);
        return retval;
}
unsigned int
QLstring_tlvdecode(struct GC_context *cx, const char *str, struct QLstring **x)
{
        unsigned long length;

        GC_REQUIRE(cx != NULL, "QLstring_tlvdecode", "NULL context");
        GC_REQUIRE(str != NULL, "QLstring_tlvdecode", "NULL record");
        GC_REQUIRE(x != NULL, "QLstring_tlvdecode", "NULL target");
        /* The length word, most significant byte first, as the encoder
         * writes it (read here, not through the integer codec, whose
         * functions are named by the definitions' naming statement). */
        length = ((unsigned long)(unsigned char)str[0] << 24) | ((unsigned long)(unsigned char)str[1] << 16) |
                 ((unsigned long)(unsigned char)str[2] << 8) | (unsigned long)(unsigned char)str[3];
        /* A length word below its own 4 bytes, or one that leaves more bytes
         * than a SSIZE_T counts (possible where it is 32 bits wide), is no
         * string record: refused with 0 and an empty string. */
        if (length < 4 || (SSIZE_T)(length - 4) < 0) {
                *x = QLstring_new(cx);
                return 0;
        }
        *x = QLstring_new_from_chararray(cx, str + 4, (SSIZE_T)(length - 4));
        return (unsigned int)length;
}
/*
 * The printed form of x at the end of the chain of tail: a blank, a double
 * quote, the bytes (32 to 126 as they are, the others as C escapes), a
 * double quote. A NULL x prints as the empty string.
 */
struct QLstring*
QLstring_show_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x)
{
#define CTBL_GEN(x) {sizeof(x)-1, (x)}
        static struct {
                int len;
                char* ch;
        } ctbl[256] = {
                /* 0 - 017 */
                CTBL_GEN("\\0"), CTBL_GEN("\\001"), CTBL_GEN("\\002"), CTBL_GEN("\\003"), CTBL_GEN("\\004"), CTBL_GEN("\\005"), CTBL_GEN("\\006"), CTBL_GEN("\\a"),
                CTBL_GEN("\\b"), CTBL_GEN("\\t"), CTBL_GEN("\\n"), CTBL_GEN("\\v"), CTBL_GEN("\\f"), CTBL_GEN("\\r"), CTBL_GEN("\\016"), CTBL_GEN("\\017"),
                /* 020 - 037 */
                CTBL_GEN("\\020"), CTBL_GEN("\\021"), CTBL_GEN("\\022"), CTBL_GEN("\\023"), CTBL_GEN("\\024"), CTBL_GEN("\\025"), CTBL_GEN("\\026"), CTBL_GEN("\\027"),
                CTBL_GEN("\\030"), CTBL_GEN("\\031"), CTBL_GEN("\\032"), CTBL_GEN("\\033"), CTBL_GEN("\\034"), CTBL_GEN("\\035"), CTBL_GEN("\\036"), CTBL_GEN("\\037"),
                /* 040 - 057 */
                CTBL_GEN(" "), CTBL_GEN("!"), CTBL_GEN("\\\""), CTBL_GEN("#"), CTBL_GEN("$"), CTBL_GEN("%"), CTBL_GEN("&"), CTBL_GEN("'"),
                CTBL_GEN("("), CTBL_GEN(")"), CTBL_GEN("*"), CTBL_GEN("+"), CTBL_GEN(","), CTBL_GEN("-"), CTBL_GEN("."), CTBL_GEN("/"),
                /* 060 - 077 */
                CTBL_GEN("0"), CTBL_GEN("1"), CTBL_GEN("2"), CTBL_GEN("3"), CTBL_GEN("4"), CTBL_GEN("5"), CTBL_GEN("6"), CTBL_GEN("7"),
                CTBL_GEN("8"), CTBL_GEN("9"), CTBL_GEN(":"), CTBL_GEN(";"), CTBL_GEN("<"), CTBL_GEN("="), CTBL_GEN(">"), CTBL_GEN("?"),
                /* 100 - 117 */
                CTBL_GEN("@"), CTBL_GEN("A"), CTBL_GEN("B"), CTBL_GEN("C"), CTBL_GEN("D"), CTBL_GEN("E"), CTBL_GEN("F"), CTBL_GEN("G"),
                CTBL_GEN("H"), CTBL_GEN("I"), CTBL_GEN("J"), CTBL_GEN("K"), CTBL_GEN("L"), CTBL_GEN("M"), CTBL_GEN("N"), CTBL_GEN("O"),
                /* 120 - 137 */
                CTBL_GEN("P"), CTBL_GEN("Q"), CTBL_GEN("R"), CTBL_GEN("S"), CTBL_GEN("T"), CTBL_GEN("U"), CTBL_GEN("V"), CTBL_GEN("W"),
                CTBL_GEN("X"), CTBL_GEN("Y"), CTBL_GEN("Z"), CTBL_GEN("["), CTBL_GEN("\\\\"), CTBL_GEN("]"), CTBL_GEN("^"), CTBL_GEN("_"),
                /* 140 - 157 */
                CTBL_GEN("`"), CTBL_GEN("a"), CTBL_GEN("b"), CTBL_GEN("c"), CTBL_GEN("d"), CTBL_GEN("e"), CTBL_GEN("f"), CTBL_GEN("g"),
                CTBL_GEN("h"), CTBL_GEN("i"), CTBL_GEN("j"), CTBL_GEN("k"), CTBL_GEN("l"), CTBL_GEN("m"), CTBL_GEN("n"), CTBL_GEN("o"),
                /* 160 - 177 */
                CTBL_GEN("p"), CTBL_GEN("q"), CTBL_GEN("r"), CTBL_GEN("s"), CTBL_GEN("t"), CTBL_GEN("u"), CTBL_GEN("v"), CTBL_GEN("w"),
                CTBL_GEN("x"), CTBL_GEN("y"), CTBL_GEN("z"), CTBL_GEN("{"), CTBL_GEN("|"), CTBL_GEN("}"), CTBL_GEN("~"), CTBL_GEN("\\177"),
                /* 200 - 217 */
                CTBL_GEN("\\200"), CTBL_GEN("\\201"), CTBL_GEN("\\202"), CTBL_GEN("\\203"), CTBL_GEN("\\204"), CTBL_GEN("\\205"), CTBL_GEN("\\206"), CTBL_GEN("\\207"),
                CTBL_GEN("\\210"), CTBL_GEN("\\211"), CTBL_GEN("\\212"), CTBL_GEN("\\213"), CTBL_GEN("\\214"), CTBL_GEN("\\215"), CTBL_GEN("\\216"), CTBL_GEN("\\217"),
                /* 220 - 237 */
                CTBL_GEN("\\220"), CTBL_GEN("\\221"), CTBL_GEN("\\222"), CTBL_GEN("\\223"), CTBL_GEN("\\224"), CTBL_GEN("\\225"), CTBL_GEN("\\226"), CTBL_GEN("\\227"),
                CTBL_GEN("\\230"), CTBL_GEN("\\231"), CTBL_GEN("\\232"), CTBL_GEN("\\233"), CTBL_GEN("\\234"), CTBL_GEN("\\235"), CTBL_GEN("\\236"), CTBL_GEN("\\237"),
                /* 240 - 257 */
                CTBL_GEN("\\240"), CTBL_GEN("\\241"), CTBL_GEN("\\242"), CTBL_GEN("\\243"), CTBL_GEN("\\244"), CTBL_GEN("\\245"), CTBL_GEN("\\246"), CTBL_GEN("\\247"),
                CTBL_GEN("\\250"), CTBL_GEN("\\251"), CTBL_GEN("\\252"), CTBL_GEN("\\253"), CTBL_GEN("\\254"), CTBL_GEN("\\255"), CTBL_GEN("\\256"), CTBL_GEN("\\257"),
                /* 260 - 277 */
                CTBL_GEN("\\260"), CTBL_GEN("\\261"), CTBL_GEN("\\262"), CTBL_GEN("\\263"), CTBL_GEN("\\264"), CTBL_GEN("\\265"), CTBL_GEN("\\266"), CTBL_GEN("\\267"),
                CTBL_GEN("\\270"), CTBL_GEN("\\271"), CTBL_GEN("\\272"), CTBL_GEN("\\273"), CTBL_GEN("\\274"), CTBL_GEN("\\275"), CTBL_GEN("\\276"), CTBL_GEN("\\277"),
                /* 300 - 317 */
                CTBL_GEN("\\300"), CTBL_GEN("\\301"), CTBL_GEN("\\302"), CTBL_GEN("\\303"), CTBL_GEN("\\304"), CTBL_GEN("\\305"), CTBL_GEN("\\306"), CTBL_GEN("\\307"),
                CTBL_GEN("\\310"), CTBL_GEN("\\311"), CTBL_GEN("\\312"), CTBL_GEN("\\313"), CTBL_GEN("\\314"), CTBL_GEN("\\315"), CTBL_GEN("\\316"), CTBL_GEN("\\317"),
                /* 320 - 337 */
                CTBL_GEN("\\320"), CTBL_GEN("\\321"), CTBL_GEN("\\322"), CTBL_GEN("\\323"), CTBL_GEN("\\324"), CTBL_GEN("\\325"), CTBL_GEN("\\326"), CTBL_GEN("\\327"),
                CTBL_GEN("\\330"), CTBL_GEN("\\331"), CTBL_GEN("\\332"), CTBL_GEN("\\333"), CTBL_GEN("\\334"), CTBL_GEN("\\335"), CTBL_GEN("\\336"), CTBL_GEN("\\337"),
                /* 340 - 357 */
                CTBL_GEN("\\340"), CTBL_GEN("\\341"), CTBL_GEN("\\342"), CTBL_GEN("\\343"), CTBL_GEN("\\344"), CTBL_GEN("\\345"), CTBL_GEN("\\346"), CTBL_GEN("\\347"),
                CTBL_GEN("\\350"), CTBL_GEN("\\351"), CTBL_GEN("\\352"), CTBL_GEN("\\353"), CTBL_GEN("\\354"), CTBL_GEN("\\355"), CTBL_GEN("\\356"), CTBL_GEN("\\357"),
                /* 360 - 377 */
                CTBL_GEN("\\360"), CTBL_GEN("\\361"), CTBL_GEN("\\362"), CTBL_GEN("\\363"), CTBL_GEN("\\364"), CTBL_GEN("\\365"), CTBL_GEN("\\366"), CTBL_GEN("\\367"),
                CTBL_GEN("\\370"), CTBL_GEN("\\371"), CTBL_GEN("\\372"), CTBL_GEN("\\373"), CTBL_GEN("\\374"), CTBL_GEN("\\375"), CTBL_GEN("\\376"), CTBL_GEN("\\377"),
        };
        const struct QLstring* p_x;
        const struct QLstring* p_next;
        const unsigned char *buf;
        const char* text;
        int textlen;
        int i;
        int j;
        int start;

        GC_REQUIRE(cx != NULL, "QLstring_show_append", "NULL context");
        GC_REQUIRE(tail != NULL, "QLstring_show_append", "NULL string");
        tail = QLstring_put(cx, tail, " \"", 2);
        for (p_x = x; p_x != NULL; p_x = p_x->next) {
                buf = (const unsigned char *)p_x->buff;
                start = 0;
                for (i = 0; i < p_x->length; i++) {
                        if (ctbl[buf[i]].len == 1) {
                                continue;
                        }
                        tail = QLstring_put(cx, tail, p_x->buff + start, i - start);
                        text = ctbl[buf[i]].ch;
                        textlen = ctbl[buf[i]].len;
                        if (buf[i] == 0) {
                                /*
                                 * "\0" followed by an octal digit would read back as
                                 * one escape: such a NUL is spelled with three digits.
                                 */
                                for (p_next = p_x, j = i + 1; p_next != NULL && j >= p_next->length; p_next = p_next->next) {
                                        j = 0;
                                }
                                if (p_next != NULL && p_next->buff[j] >= '0' && p_next->buff[j] <= '7') {
                                        text = "\\000";
                                        textlen = 4;
                                }
                        }
                        tail = QLstring_put(cx, tail, text, textlen);
                        start = i + 1;
                }
                tail = QLstring_put(cx, tail, p_x->buff + start, p_x->length - start);
        }
        return QLstring_put(cx, tail, "\"", 1);
}
struct QLstring*
QLstring_show(struct GC_context* cx, const struct QLstring* x)
{
        struct QLstring* retval;

        GC_REQUIRE(cx != NULL, "QLstring_show", "NULL context");
        retval = QLstring_new(cx);
        (void)QLstring_show_append(cx, retval, x);
        return retval;
}
/* Chains of more than one chunk: the bytes in order, wherever each chain
 * breaks into chunks (out of line, which leaves the common case a call of
 * nothing). */
static int QLstring_isequal_chains(const struct QLstring *str1, const struct QLstring *str2) __attribute__((noinline));
static int
QLstring_isequal_chains(const struct QLstring *str1, const struct QLstring *str2)
{
        const struct QLstring *p1;
        const struct QLstring *p2;
        int pos1;
        int pos2;
        int restlen1;
        int restlen2;
        int len;

        p1 = str1;
        p2 = str2;
        pos1 = 0;
        pos2 = 0;
        while (p1 != NULL && p2 != NULL) {
                restlen1 = p1->length - pos1;
                restlen2 = p2->length - pos2;
                if (restlen1 < restlen2) {
                        len = restlen1;
                } else {
                        len = restlen2;
                }
                if (memcmp(p1->buff + pos1, p2->buff + pos2, (size_t)len) != 0) {
                        return 0;
                }
                if (len == restlen1) {
                        p1 = p1->next;
                        pos1 = 0;
                } else {
                        pos1 += len;
                }
                if (len == restlen2) {
                        p2 = p2->next;
                        pos2 = 0;
                } else {
                        pos2 += len;
                }
        }
        /* What is left of the longer chain must hold no byte. */
        for (; p1 != NULL; p1 = p1->next, pos1 = 0) {
                if (p1->length > pos1) {
                        return 0;
                }
        }
        for (; p2 != NULL; p2 = p2->next, pos2 = 0) {
                if (p2->length > pos2) {
                        return 0;
                }
        }
        return 1;
}
/* NULL (a field that new left unset) is the empty chain: it prints and
 * encodes as the empty string and equals it. Two strings of one chunk
 * each, as most are, compare without a call. */
int
QLstring_isequal(struct GC_context *cx __attribute__((unused)),
                 struct QLstring *str1, struct QLstring *str2)
{
        int i;

        if (str1 == str2) {
                return 1;
        }
        if (str1 == NULL || str2 == NULL || str1->next != NULL || str2->next != NULL) {
                return QLstring_isequal_chains(str1, str2);
        }
        if (str1->length != str2->length) {
                return 0;
        }
        for (i = 0; i < str1->length; i++) {
                if (str1->buff[i] != str2->buff[i]) {
                        return 0;
                }
        }
        return 1;
}
/*
 * Collector callbacks of the string tag: a chunk's one reference is its
 * successor, so a collection that keeps a chunk keeps the rest of its chain.
 */
void GCcopyQLstring(struct GC_context *cx, void *p)
{
        GC_copy(cx, (void **)&((struct QLstring *)p)->next);
}
void GCmarkQLstring(struct GC_context *cx, void *p)
{
        GC_mark(cx, ((struct QLstring *)p)->next);
}
