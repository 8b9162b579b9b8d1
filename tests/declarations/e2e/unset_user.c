/* Values whose string and container fields `new` left unset (NULL) print
 * and encode as the empty string and the empty container; what is read or
 * decoded back holds empty values, and isequal calls the two equal, so both
 * round trips compare equal. A NULL tagged field stays different from every
 * value. */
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
static char bytes[4096];

/* show, then read back into *back; 1 when the whole text was read. */
static int text_round_trip_wide(struct GC_context *cx, union Wide *x, union Wide **back)
{
	QLstring_to_cstring(cx, Wide_show(cx, x), text, sizeof text);
	*back = NULL;
	return Wide_read(cx, text, back, NULL) == NULL && *back != NULL;
}

static int tlv_round_trip_wide(struct GC_context *cx, union Wide *x, union Wide **back)
{
	unsigned int length = 0;
	struct QLstring *record = Wide_tlvencode(cx, x, &length);
	if (length > sizeof bytes)
		return 0;
	QLstring_to_chararray(cx, record, bytes, (SSIZE_T)length);
	*back = NULL;
	return Wide_tlvdecode(cx, bytes, back) == length && *back != NULL;
}

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	union Wide *w = Wide_new_wide(cx), *back;
	union Expr *v = Expr_new_Var(cx), *vback = NULL;
	struct Exprs *all = Exprs_new(cx);
	struct Names *names = Names_new(cx), *nback = NULL;
	unsigned int length = 0;
	struct QLstring *record;

	/* every pointer field of w is NULL */
	Wide_set_wide_c(cx, w, 7);
	CHECK(text_round_trip_wide(cx, w, &back));
	CHECK(Wide_isequal(cx, w, back) && Wide_isequal(cx, back, w));
	CHECK(tlv_round_trip_wide(cx, w, &back));
	CHECK(Wide_isequal(cx, w, back) && Wide_isequal(cx, back, w));

	/* unset fields inside a container and in a container's elements */
	Exprs_add(cx, all, v);
	Wide_set_wide_all(cx, w, all);
	Names_add(cx, names, NULL);
	CHECK(text_round_trip_wide(cx, w, &back) && Wide_isequal(cx, w, back));
	CHECK(tlv_round_trip_wide(cx, w, &back) && Wide_isequal(cx, w, back));
	QLstring_to_cstring(cx, Names_show(cx, names), text, sizeof text);
	CHECK(Names_read(cx, text, &nback, NULL) == NULL && Names_isequal(cx, names, nback));
	record = Names_tlvencode(cx, names, &length);
	QLstring_to_chararray(cx, record, bytes, (SSIZE_T)length);
	nback = NULL;
	CHECK(Names_tlvdecode(cx, bytes, &nback) == length && Names_isequal(cx, names, nback));
	QLstring_to_cstring(cx, Expr_show(cx, v), text, sizeof text);
	CHECK(Expr_read(cx, text, &vback, NULL) == NULL && Expr_isequal(cx, v, vback));

	/* NULL and empty are equal for strings and containers, in both orders */
	CHECK(Counts_isequal(cx, NULL, Counts_new(cx)) && Counts_isequal(cx, Counts_new(cx), NULL));
	CHECK(Counts_isequal(cx, NULL, NULL));
	Counts_add(cx, Wide_get_wide_counts(cx, back) ? Wide_get_wide_counts(cx, back) : Counts_new(cx), 1);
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
