/* Values whose string and container fields `new` left unset (NULL) print as
 * the empty string and the empty container, and TLV-encode as the empty
 * record; what is read or decoded back holds empty values, and isequal calls
 * the two equal, so both round trips compare equal. A NULL tagged field
 * encodes as the record of no alternative and decodes back to NULL; it stays
 * different from every value. */
#include <stdio.h>
#include <stdlib.h>

#include "GCfunc.h"
#include "Wide.h"
#include "Expr.h"
#include "Exprs.h"
#include "Names.h"
#include "Counts.h"

#include "check.h"

static char text[4096];

/* show, then read back into *back; 1 when the whole text was read. */
static int text_round_trip_wide(struct GC_context *cx, union Wide *x, union Wide **back)
{
	QLstring_to_cstring(cx, Wide_show(cx, x), text, sizeof text);
	*back = NULL;
	return Wide_read(cx, text, back, NULL) == NULL && *back != NULL;
}

static char bytes[4096];

/* TLV-encode, then decode back with the bounded decoder into *back (first
 * set to a pointer that no decoder returns); 1 when the whole record was
 * decoded. */
#define TLV_ROUND_TRIP(T, CT)                                                                   \
	static int tlv_round_trip_##T(struct GC_context *cx, CT *x, CT **back)                  \
	{                                                                                        \
		unsigned int n;                                                                  \
		struct QLstring *s = T##_tlvencode(cx, x, &n);                                   \
		if (n > sizeof bytes || QLstring_to_chararray(cx, s, bytes, n) != (SSIZE_T)n)    \
			return 0;                                                                \
		*back = (CT *)(void *)bytes;                                                     \
		return T##_tlvdecode_bounded(cx, bytes, n, back) == n && *back != (CT *)(void *)bytes; \
	}
TLV_ROUND_TRIP(Wide, union Wide)
TLV_ROUND_TRIP(Expr, union Expr)
TLV_ROUND_TRIP(Exprs, struct Exprs)
TLV_ROUND_TRIP(Names, struct Names)

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Wide *w = Wide_new_wide(cx), *back;
	union Expr *v = Expr_new_Var(cx), *vback = NULL;
	struct Exprs *all = Exprs_new(cx);
	struct Names *names = Names_new(cx), *nback = NULL;

	/* every pointer field of w is NULL */
	Wide_set_wide_c(cx, w, 7);
	CHECK(text_round_trip_wide(cx, w, &back));
	CHECK(Wide_isequal(cx, w, back) && Wide_isequal(cx, back, w));

	/* unset fields inside a container and in a container's elements */
	Exprs_add(cx, all, v);
	Wide_set_wide_all(cx, w, all);
	Names_add(cx, names, NULL);
	CHECK(text_round_trip_wide(cx, w, &back) && Wide_isequal(cx, w, back));
	QLstring_to_cstring(cx, Names_show(cx, names), text, sizeof text);
	CHECK(Names_read(cx, text, &nback, NULL) == NULL && Names_isequal(cx, names, nback));
	QLstring_to_cstring(cx, Expr_show(cx, v), text, sizeof text);
	CHECK(Expr_read(cx, text, &vback, NULL) == NULL && Expr_isequal(cx, v, vback));

	/* the same values through the TLV codec */
	{
		union Wide *bare = Wide_new_wide(cx), *wback;
		union Expr *add = Expr_new_Add(cx), *eback;
		struct Exprs *exprs = Exprs_new(cx), *esback;

		CHECK(tlv_round_trip_Wide(cx, bare, &wback) && Wide_isequal(cx, bare, wback) &&
		      Wide_isequal(cx, wback, bare));
		CHECK(tlv_round_trip_Wide(cx, w, &wback) && Wide_isequal(cx, w, wback));
		CHECK(tlv_round_trip_Names(cx, names, &nback) && Names_isequal(cx, names, nback));
		CHECK(tlv_round_trip_Expr(cx, v, &vback) && Expr_isequal(cx, v, vback));
		/* NULL tagged fields, a NULL element and a NULL value decode to NULL */
		CHECK(tlv_round_trip_Expr(cx, add, &eback) && Expr_isequal(cx, add, eback) &&
		      Expr_get_Add_left(cx, eback) == NULL && Expr_get_Add_right(cx, eback) == NULL);
		Exprs_add(cx, exprs, NULL);
		Exprs_add(cx, exprs, add);
		CHECK(tlv_round_trip_Exprs(cx, exprs, &esback) && Exprs_isequal(cx, exprs, esback) &&
		      Exprs_length(cx, esback) == 2 && Exprs_get(cx, esback, 0) == NULL);
		CHECK(tlv_round_trip_Expr(cx, NULL, &eback) && eback == NULL);
		/* and the empty values they decode to equal the NULL ones */
		CHECK(tlv_round_trip_Names(cx, NULL, &nback) && nback != NULL && Names_length(cx, nback) == 0 &&
		      Names_isequal(cx, NULL, nback));
	}

	/* NULL and empty are equal for strings and containers, in both orders */
	CHECK(Counts_isequal(cx, NULL, Counts_new(cx)) && Counts_isequal(cx, Counts_new(cx), NULL));
	CHECK(Counts_isequal(cx, NULL, NULL));
	{
		struct Counts *one = Counts_new(cx);
		Counts_add(cx, one, 1);
		CHECK(!Counts_isequal(cx, NULL, one) && !Counts_isequal(cx, one, NULL));
	}
	CHECK(Expr_isequal(cx, Expr_new_Var(cx), Expr_newset_Var(cx, QLstring_new(cx))));
	CHECK(!Expr_isequal(cx, Expr_new_Var(cx), Expr_newset_Var(cx, QLstring_new_from_cstring(cx, "a"))));

	/* a NULL tagged value equals only NULL */
	CHECK(!Expr_isequal(cx, Expr_new_Add(cx), Expr_newset_Add(cx, Expr_new_Nil(cx), Expr_new_Nil(cx))));
	CHECK(Expr_isequal(cx, Expr_new_Add(cx), Expr_new_Add(cx)));

	if (failures) {
		printf("%d checks failed\n", failures);
		return 1;
	}
	printf("unset fields: all checks passed\n");
	return 0;
}
