/* Stand-ins for the integer codec functions that the string type's TLV
 * functions call, for a generated library that does not carry them yet.
 * The library user never encodes or decodes, so they are never called. */
#include <stdlib.h>

struct GC_context;
struct QLstring;

struct QLstring *uint32_tlvencode(struct GC_context *cx, unsigned long x, unsigned int *count)
{
	(void)cx, (void)x, (void)count;
	abort();
}

unsigned int uint32_tlvdecode(struct GC_context *cx, const char *str, unsigned long *x)
{
	(void)cx, (void)str, (void)x;
	abort();
}
