/* The generated header stands alone: it includes nothing and needs nothing. */
#include "QLstring.h"
#include "QLstring.h"

int
main(void)
{
        SSIZE_T n = (SSIZE_T)sizeof(&QLstring_new);
        return n > 0 ? 0 : 1;
}
