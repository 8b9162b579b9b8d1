/* Values whose string and container fields `new` left unset (NULL) print as
 * the empty string and the empty container; what is read back holds empty
 * values, and isequal calls the two equal, so the round trip compares equal.
 * A NULL tagged field stays different from every value. */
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
