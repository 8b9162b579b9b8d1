/*
 * The library of a type with an alternative that is only the type itself
 * (selfonly.kv, selfonly_named.kv): P_SELF and R_SELF name the constructors
 * of those alternatives.
 *
 * The alternatives with a literal read, print and read back equal; a value
 * of the alternative that is only its type prints as its field.
 */
#include <stdio.h>
#include <string.h>

#include "GCfunc.h"
#include "P.h"
#include "R.h"
#include "check.h"

static struct GC_context *cx;

static int shows(struct QLstring *s, const char *text)
{
	char buf[64];
	QLstring_to_cstring(cx, s, buf, (SSIZE_T)sizeof buf);
	if (strcmp(buf, text) != 0)
		fprintf(stderr, "printed \"%s\", not \"%s\"\n", buf, text);
	return strcmp(buf, text) == 0;
}

/* Reads `text` as T, and checks that the value prints as `shown` and that
 * this print reads back as an equal value. */
#define ROUND_TRIP(T, text, shown)                                      \
	do {                                                            \
		union T *v = NULL, *back = NULL;                        \
		CHECK(T##_read(cx, text, &v, NULL) == NULL);            \
		CHECK(shows(T##_show(cx, v), shown));                   \
		CHECK(T##_read(cx, shown, &back, NULL) == NULL);        \
		CHECK(T##_isequal(cx, v, back));                        \
	} while (0)

int main(void)
{
	cx = GC_CONTEXT_NEW();
	ROUND_TRIP(P, "red 5", "red 5 ");
	ROUND_TRIP(P, "red -128", "red -128 ");
	ROUND_TRIP(R, "blue 3", "blue 3 ");
	ROUND_TRIP(R, "(green (green (blue -1)))", "green green blue -1   ");

	union P *p = NULL;
	CHECK(P_read(cx, "red 7", &p, NULL) == NULL);
	CHECK(shows(P_show(cx, P_SELF(cx, p)), " red 7  "));
	CHECK(shows(P_show(cx, P_SELF(cx, P_SELF(cx, p))), "  red 7   "));
	union R *r = NULL;
	CHECK(R_read(cx, "green blue 2", &r, NULL) == NULL);
	CHECK(shows(R_show(cx, R_SELF(cx, r)), " green blue 2   "));
	return check_finish("selfonly user");
}
