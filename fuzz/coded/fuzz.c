/*
 * libFuzzer target of the coded reader (defs.kv is small enough that its
 * library codes its reader's states). The input, up to its first NUL byte,
 * is read as each type twice: by the type's reader, which runs the coded
 * states, and by the table driver alone (a copy of the library's tables
 * without the coded states). Both must give the same: the same failure
 * position inside the text, or equal values. A value
 * must print as a text that reads back as an equal value and prints the
 * same text again. Anything else aborts, and so does any sanitizer report.
 */
#include "../agree.h"
#include "Doc.h"
#include "Item.h"
#include "Items.h"
#include "Nums.h"

static struct textread_tables plain;

TYPE(Doc, union Doc)
TYPE(Items, struct Items)
TYPE(Nums, struct Nums)
TYPE(Item, union Item)

static const struct type types[] = {{0, read_Doc, show_Doc, isequal_Doc},
				    {1, read_Items, show_Items, isequal_Items},
				    {2, read_Nums, show_Nums, isequal_Nums},
				    {3, read_Item, show_Item, isequal_Item}};

static void check(const struct type *t, const char *text)
{
	void *coded = NULL, *tabled = NULL;
	const char *r = t->read(text, &coded);
	const char *q = textread_lr(cx, &plain, t->start, text, &tabled);
	agree(t, text, r, coded, q, tabled);
}

int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	(void)argc;
	(void)argv;
	cx = GC_CONTEXT_NEW();
	plain = textread_tables;
	if (plain.coded == NULL) {
		abort(); /* the library does not code its states: nothing here is tested */
	}
	plain.direct = NULL;
	plain.coded = NULL;
	return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz_each_type(data, size, types, sizeof types / sizeof types[0], check);
	return 0;
}
