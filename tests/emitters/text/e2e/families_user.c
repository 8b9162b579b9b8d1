/*
 * The families of families.kv nested 1,000 and 100,000 deep: each value
 * prints, reads back (as the same value where the text tells values apart,
 * else as one that prints alike), and the read's tokens and reductions
 * (textread_work) stay within a fixed multiple of the text's length.
 *
 * Prints "families user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "00PrimInt.h"
#include "E.h"
#include "P.h"
#include "QLstring.h"
#include "S.h"
#include "V.h"
#include "W.h"
#include "X.h"
#include "Y.h"
#include "Z.h"
#include "check.h"

/* The tokens and reductions a read may take per byte of its text. */
#define WORK_PER_BYTE 4

static struct GC_context *cx;

/* A printed text as a C string of its own. */
static char *text_of(struct QLstring *s)
{
	SSIZE_T size = QLstring_length(cx, s) + 1;
	char *text = malloc((size_t)size);

	if (text != NULL)
		QLstring_to_cstring(cx, s, text, size);
	return text;
}

/* Whether two texts are alike but for their white space. */
static int alike(const char *a, const char *b)
{
	for (;;) {
		while (*a == ' ')
			a++;
		while (*b == ' ')
			b++;
		if (*a != *b)
			return 0;
		if (*a == '\0')
			return 1;
		a++;
		b++;
	}
}

/* A family: its name, the value of nesting k, and its show, read and isequal. */
struct family {
	const char *name;
	void *(*make)(size_t k);
	struct QLstring *(*show)(struct GC_context *, void *);
	const char *(*read)(struct GC_context *, const char *, void **);
	int (*isequal)(struct GC_context *, void *, void *);
	int alike_only; /* the text may print two values alike: only the texts are compared, but for white space */
};

static void *make_x(size_t k)
{
	union X *x = X_newset_xq(cx);
	size_t i;
	for (i = 0; i < k; i++)
		x = i % 2 ? X_newset_x1(cx, x, X_newset_xq(cx)) : X_newset_x2(cx, X_newset_xq(cx), x);
	return x;
}

/* if ... if x else x ... else x, an else-if chain, and si holding sie. */
static void *make_s(size_t k)
{
	union S *s = S_newset_sx(cx);
	size_t i;
	for (i = 0; i < k; i++)
		s = i % 3 == 0 ? S_newset_sie(cx, s, S_newset_sx(cx))
		    : i % 3 == 1 ? S_newset_sie(cx, S_newset_sx(cx), s) : S_newset_si(cx, s);
	return s;
}

static void *make_p(size_t k)
{
	union P *p = P_newset_pz(cx);
	size_t i;
	for (i = 0; i < k; i++)
		p = i % 3 == 0 ? P_newset_p1(cx, p) : i % 3 == 1 ? P_newset_p2(cx, p) : P_newset_p3(cx, p);
	return p;
}

/* Y through Z, W and V, with absent values among the first fields. */
static void *make_y(size_t k)
{
	union Y *y = Y_newset_yq(cx);
	size_t i;
	for (i = 0; i < k; i++) {
		union Z *z;
		switch (i % 5) {
		case 0: z = Z_newset_z1(cx, W_newset_w1(cx, Y_newset_yq(cx))); break;
		case 1: z = Z_newset_z2(cx, V_newset_v2(cx)); break;
		case 2: z = Z_newset_z1(cx, NULL); break;
		case 3: z = Z_newset_z2(cx, NULL); break;
		default: z = NULL; break;
		}
		if (i % 7 == 6)
			y = Y_newset_y1(cx, Z_newset_z2(cx, V_newset_v1(cx, y)), Y_newset_yq(cx));
		else
			y = i % 2 ? Y_newset_y1(cx, z, y) : Y_newset_y2(cx, z, y);
	}
	return y;
}

/* Nested on the left and on the right, with bare integer leaves. */
static void *make_e(size_t k)
{
	union E *e = E_newset_ev(cx, -1);
	size_t i;
	for (i = 0; i < k; i++)
		e = i % 2 ? E_newset_eadd(cx, e, E_newset_ev(cx, (long)i)) : E_newset_eadd(cx, E_newset_ev(cx, (long)i), e);
	return e;
}

#define FAMILY(T, make, alike)                                                                      \
	static struct QLstring *show_##T(struct GC_context *c, void *v) { return T##_show(c, v); } \
	static const char *read_##T(struct GC_context *c, const char *text, void **v)              \
	{                                                                                           \
		union T *x = NULL;                                                                  \
		const char *r = T##_read(c, text, &x, NULL);                                        \
		*v = x;                                                                             \
		return r;                                                                           \
	}                                                                                           \
	static int isequal_##T(struct GC_context *c, void *a, void *b) { return T##_isequal(c, a, b); }
FAMILY(X, make_x, 0)
FAMILY(S, make_s, 1)
FAMILY(P, make_p, 0)
FAMILY(Y, make_y, 0)
FAMILY(E, make_e, 0)
#undef FAMILY

static const struct family families[] = {
	{"X", make_x, show_X, read_X, isequal_X, 0},
	{"S", make_s, show_S, read_S, isequal_S, 1},
	{"P", make_p, show_P, read_P, isequal_P, 0},
	{"Y", make_y, show_Y, read_Y, isequal_Y, 0},
	{"E", make_e, show_E, read_E, isequal_E, 0},
};

int main(void)
{
	static const size_t depths[] = {1, 1000, 100000};
	size_t f, d;

	cx = GC_CONTEXT_NEW();
	for (f = 0; f < sizeof families / sizeof families[0]; f++)
		for (d = 0; d < sizeof depths / sizeof depths[0]; d++) {
			const struct family *c = &families[f];
			void *value = c->make(depths[d]), *back = NULL;
			char *text = text_of(c->show(cx, value));
			const char *r = c->read(cx, text, &back);
			unsigned long long work = textread_work(cx);
			size_t length = strlen(text);

			if (r != NULL) {
				fprintf(stderr, "%s %lu deep: fails at %ld of %lu\n", c->name, (unsigned long)depths[d],
					(long)(r - text), (unsigned long)length);
				failures++;
			} else if (c->alike_only) {
				char *again = text_of(c->show(cx, back));
				CHECK(alike(again, text));
				free(again);
			} else {
				CHECK(c->isequal(cx, value, back) == 1);
			}
			if (work > WORK_PER_BYTE * (unsigned long long)(length + 16)) {
				fprintf(stderr, "%s %lu deep: work %llu for %lu bytes\n", c->name, (unsigned long)depths[d],
					work, (unsigned long)length);
				failures++;
			}
			free(text);
		}
	/* the dangling else reads the else with the nearest if, and `< < z >>`
	 * reads as printed although ">>" is a literal of its own */
	{
		union S *s = NULL;
		union P *p = NULL;
		CHECK(S_read(cx, "if if x else x", &s, NULL) == NULL && S_gettag(cx, s) == si);
		CHECK(P_read(cx, "< < z >>", &p, NULL) == NULL && P_gettag(cx, p) == p1 &&
		      P_gettag(cx, P_get_p1_v(cx, p)) == p1);
		CHECK(P_read(cx, "<< z >>", &p, NULL) == NULL && P_gettag(cx, p) == p2);
	}
	return check_finish("families user");
}
