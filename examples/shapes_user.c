/* shapes_user.c: a program using the library of examples/shapes.kv */
#include <stdio.h>
#include "Shapes.h"
#include "Shape.h"
#include "GCfunc.h"

int main(void)
{
	struct GC_context *cx = GC_CONTEXT_NEW();
	/* A root: the container's singleton in the permanent generation. */
	struct Shapes *kept = Shapes_getroot(cx);
	union Shape *s, *back = NULL;
	const char *failed;
	struct QLstring *record;
	unsigned int size = 0;
	char text[200], bytes[200];
	int i;

	for (i = 1; i <= 1000; i++) {
		union Shape *c = Shape_newset_circle(cx, i); /* young, reachable from nothing */
		if (i % 250 == 0)
			Shapes_add(cx, kept, c); /* now reachable from the root */
	}
	GC_do_minor(cx); /* c and every other pointer held in C are stale now */
	GC_do_major(cx);
	QLstring_to_cstring(cx, Shapes_show(cx, kept), text, sizeof text);
	printf("kept %d: %s\n", Shapes_length(cx, kept), text);

	/* show, then read: NULL when the text was read, otherwise where reading failed */
	s = Shape_newset_rect(cx, 3, 4);
	QLstring_to_cstring(cx, Shape_show(cx, s), text, sizeof text);
	if (Shape_read(cx, text, &back, NULL) != NULL || !Shape_isequal(cx, s, back))
		return 1;
	printf("\"%s\" reads back equal\n", text);
	failed = Shape_read(cx, "rect 3 x", &back, NULL);
	printf("failed at \"%s\"\n", failed ? failed : "(nothing)");

	/* TLV: encode, then decode the record's bytes */
	record = Shape_tlvencode(cx, s, &size);
	if (size > sizeof bytes)
		return 1;
	QLstring_to_chararray(cx, record, bytes, size);
	if (Shape_tlvdecode_bounded(cx, bytes, size, &back) != size || !Shape_isequal(cx, s, back))
		return 1;
	printf("%u bytes decode back to rect %ld %ld\n", size,
	       Shape_get_rect_width(cx, back), Shape_get_rect_height(cx, back));
	return 0;
}
