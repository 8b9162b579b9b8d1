/* A program using a library generated under a function naming statement:
 * the string type keeps its documented names, everything else follows the
 * pattern, and the apply macro dispatches by the pattern's name. */
#include <stdio.h>
#include "Shape.h"
#include "Shapes.h"
#include "Words.h"
#include "GCfunc.h"
#include "check.h"

static int labels;
static void on_circle(struct GC_context *cx, long radius) { (void)cx; (void)radius; }
static void on_dot(struct GC_context *cx) { (void)cx; }
static void on_label(struct GC_context *cx, struct QLstring *text, struct Shapes *shapes)
{
	labels += QLstring_isequal(cx, text, QLstring_new_from_cstring(cx, "hi")) && ShapesLength(cx, shapes) == 1;
}

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	struct Shapes *kids = ShapesNew(cx);
	struct Words *words = WordsNew(cx);
	union Shape *s, *back = NULL, *read = NULL;
	struct QLstring *record;
	unsigned int size = 0;
	char text[200], bytes[200];

	ShapesAdd(cx, kids, ShapeNewsetCircle(cx, 7));
	s = ShapeNewsetLabel(cx, QLstring_new_from_cstring(cx, "hi"), kids);
	WordsAdd(cx, words, QLstring_new_from_cstring(cx, "w"));
	CHECK(WordsLength(cx, words) == 1);

	QLstring_to_cstring(cx, ShapeShow(cx, s), text, sizeof text);
	CHECK(ShapeRead(cx, text, &read, NULL) == NULL);
	CHECK(ShapeIsequal(cx, s, read));

	record = ShapeTlvencode(cx, s, &size);
	CHECK(size <= sizeof bytes);
	QLstring_to_chararray(cx, record, bytes, size);
	CHECK(ShapeTlvdecodeBounded(cx, bytes, size, &back) == size);
	CHECK(ShapeIsequal(cx, s, back));
	CHECK(QLstring_tlvdecode_bounded(cx, bytes, 0, &record) == 0);

	Shape_apply_(cx, s, on_);
	CHECK(labels == 1);
	printf("%s\n", text);
	if (failures == 0)
		printf("naming passed\n");
	return failures != 0;
}
