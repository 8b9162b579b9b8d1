#ifndef QLSTRING_H_INCLUDED
#define QLSTRING_H_INCLUDED
#ifndef SSIZE_T
#define SSIZE_T long
#endif
struct GC_context;
struct QLstring* QLstring_new(struct GC_context* cx);
struct QLstring* QLstring_new_from_chararray(struct GC_context* cx, const char* buff, SSIZE_T bufflen);
struct QLstring* QLstring_new_from_cstring(struct GC_context* cx, const char* buff);
struct QLstring* QLstring_clone(struct GC_context* cx, const struct QLstring* src);
SSIZE_T QLstring_length(struct GC_context* cx, const struct QLstring* qls);
SSIZE_T QLstring_to_chararray(struct GC_context* cx, const struct QLstring* qls, char* buff, SSIZE_T bufflen);
SSIZE_T QLstring_to_cstring(struct GC_context* cx, const struct QLstring* qls, char* buff, SSIZE_T bufflen);
int QLstring_set_from_cstring(struct GC_context* cx, struct QLstring* qls, char* buff);
/*
 * QLstring_add_QLstring links rhs itself behind the last chunk of lhs, so
 * both strings then end in the same chunks; it walks lhs but not rhs. rhs may
 * be lhs or a chunk that the chain of lhs passes through (a copy is linked
 * then), but it must not reach the chain of lhs from outside it: not a
 * string that was joined to the same tail as lhs, nor the head of a chain
 * whose inner chunk is lhs. Such a join would close a loop; link a
 * QLstring_clone of rhs instead.
 */
struct QLstring* QLstring_add_QLstring(struct GC_context* cx, struct QLstring* lhs, struct QLstring* rhs);
struct QLstring* QLstring_add_chararray(struct GC_context* cx, struct QLstring* lhs, const char* buff, SSIZE_T bufflen);
struct QLstring* QLstring_add_cstring(struct GC_context* cx, struct QLstring* lhs, const char* buff);
/*
 * Building a string piece by piece at its end: each append goes after the
 * last chunk reached from `tail' and returns the last chunk afterwards, to be
 * passed to the next append, so the chain is not walked again. The printers
 * (<Type>_show_append) and encoders (<Type>_tlvencode_append) of every type
 * build their results this way and return the new last chunk too. What is
 * appended must not share a chunk with the chain of tail.
 * QLstring_append_room gives n contiguous bytes (n at most one chunk's
 * room) at the end and moves *tail to their chunk.
 */
struct QLstring* QLstring_append_chararray(struct GC_context* cx, struct QLstring* tail, const char* buff, SSIZE_T bufflen);
struct QLstring* QLstring_append_cstring(struct GC_context* cx, struct QLstring* tail, const char* buff);
unsigned char* QLstring_append_room(struct GC_context* cx, struct QLstring** tail, int n);
struct QLstring* QLstring_append_decimal(struct GC_context* cx, struct QLstring* tail, unsigned long long magnitude, int negative);
SSIZE_T QLstring_write(struct GC_context* cx, const struct QLstring* qls, int startpos, int fd, SSIZE_T s);
void GCcopyQLstring(struct GC_context *cx, void *p);
void GCmarkQLstring(struct GC_context *cx, void *p);
struct QLstring*
QLstring_show(struct GC_context* cx, const struct QLstring* x);
struct QLstring* QLstring_show_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x);
struct QLstring* QLstring_tlvencode(struct GC_context* cx, const struct QLstring* x, unsigned int *);
struct QLstring* QLstring_tlvencode_append(struct GC_context* cx, struct QLstring* tail, const struct QLstring* x, unsigned int *);
unsigned int QLstring_tlvdecode(struct GC_context *cx, const char *str, struct QLstring **x);
int
QLstring_isequal(struct GC_context *cx, struct QLstring *str1, struct QLstring *str2);
