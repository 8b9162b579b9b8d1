/* Stand-in for the generated integer types' header: the uint32 TLV codec. */
#ifndef PRIMINT_H_INCLUDED
#define PRIMINT_H_INCLUDED
struct GC_context;
struct QLstring;
struct QLstring *uint32_tlvencode(struct GC_context *cx, unsigned long x, unsigned int *length);
unsigned int uint32_tlvdecode(struct GC_context *cx, const char *str, unsigned long *x);
#endif /* !PRIMINT_H_INCLUDED */
