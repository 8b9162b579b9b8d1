/*
 * Declares the string functions over an opaque struct QLstring, each taking the context as its
 * first argument. They make and clone strings, tell the length, copy out, append, write to a file
 * descriptor, give the collector its copy and mark hooks, and show, TLV-encode, decode and compare
 * strings. The include guard lets the header be included more than once.
 */
#ifndef QLSTRING_H_INCLUDED
#define QLSTRING_H_INCLUDED
#ifndef SSIZE_T
#define SSIZE_T long
#endif
/* The forward declaration lets the prototypes take context pointers without its definition. */
struct GC_context;
struct QLstring* QLstring_new(struct GC_context* cx);
struct QLstring* QLstring_new_from_chararray(struct GC_context* cx, const char* buff, SSIZE_T bufflen);
struct QLstring* QLstring_new_from_cstring(struct GC_context* cx, const char* buff);
struct QLstring* QLstring_clone(struct GC_context* cx, const struct QLstring* src);
SSIZE_T QLstring_length(struct GC_context* cx, const struct QLstring* qls);
SSIZE_T QLstring_to_chararray(struct GC_context* cx, const struct QLstring* qls, char* buff, SSIZE_T bufflen);
SSIZE_T QLstring_to_cstring(struct GC_context* cx, const struct QLstring* qls, char* buff, SSIZE_T bufflen);
int QLstring_set_from_cstring(struct GC_context* cx, struct QLstring* qls, char* buff);
struct QLstring* QLstring_add_QLstring(struct GC_context* cx, struct QLstring* lhs, struct QLstring* rhs);
struct QLstring* QLstring_add_chararray(struct GC_context* cx, struct QLstring* lhs, const char* buff, SSIZE_T bufflen);
struct QLstring* QLstring_add_cstring(struct GC_context* cx, struct QLstring* lhs, const char* buff);
SSIZE_T QLstring_write(struct GC_context* cx, const struct QLstring* qls, int startpos, int fd, SSIZE_T s);
void GCcopyQLstring(struct GC_context *cx, void *p);
void GCmarkQLstring(struct GC_context *cx, void *p);
struct QLstring*
QLstring_show(struct GC_context* cx, const struct QLstring* x);
struct QLstring* QLstring_tlvencode(struct GC_context* cx, const struct QLstring* x, unsigned int *);
unsigned int QLstring_tlvdecode(struct GC_context *cx, const char *str, struct QLstring **x);
int
QLstring_isequal(struct GC_context *cx, struct QLstring *str1, struct QLstring *str2);
