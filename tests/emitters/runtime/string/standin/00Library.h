/* Stand-in for the library's own header: what the string type's file needs
 * of it, the headers it gathers and the string's unchecked append. */
#ifndef KELVARN_LIBRARY_H_INCLUDED
#define KELVARN_LIBRARY_H_INCLUDED
#include <stdlib.h>
#include <string.h>
#include "GCengine.h"
#include "QLstring.h"
#include "00PrimInt.h"
struct QLstring *QLstring_put(struct GC_context *cx, struct QLstring *tail, const char *buff, long n);
#endif /* !KELVARN_LIBRARY_H_INCLUDED */
