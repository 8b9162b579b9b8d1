/* Stand-in for the generated tag enumeration: the string tag is 1. */
#ifndef ENUMTAGS_H_INCLUDED
#define ENUMTAGS_H_INCLUDED
#include <stdio.h>
#include <stdlib.h>
#include "GCengine.h"
#include "QLstring.h"
enum Tags {
        GC_tag_base,
        QLstring,
        Holder
};
#define GETTAG(x) (GC_GETTAG(x))
#endif /* !ENUMTAGS_H_INCLUDED */
