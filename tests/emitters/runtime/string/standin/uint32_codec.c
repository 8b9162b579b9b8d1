/* Stand-in for the generated uint32 TLV codec: four bytes, most significant first. */
#include <stddef.h>
#include "QLstring.h"
#include "00PrimInt.h"

struct QLstring *
uint32_tlvencode(struct GC_context *cx, unsigned long x, unsigned int *length)
{
        char buf[4];

        /* Writes the most significant byte first, so x = 0x01020304 gives bytes 01 02 03 04, and
           any bits above the low 32 are dropped. */
        buf[0] = (char)((x >> 24) & 0xFF);
        buf[1] = (char)((x >> 16) & 0xFF);
        buf[2] = (char)((x >> 8) & 0xFF);
        buf[3] = (char)(x & 0xFF);
        if (length != NULL) {
                *length = 4;
        }
        return QLstring_new_from_chararray(cx, buf, 4);
}

/* str must hold at least four bytes. Each byte is read through unsigned char so a high byte is not
   sign-extended, and 4 bytes consumed is always reported. */
unsigned int
uint32_tlvdecode(struct GC_context *cx __attribute__((unused)), const char *str, unsigned long *x)
{
        *x = ((unsigned long)(unsigned char)str[0] << 24) + ((unsigned long)(unsigned char)str[1] << 16) +
             ((unsigned long)(unsigned char)str[2] << 8) + (unsigned long)(unsigned char)str[3];
        return 4;
}
