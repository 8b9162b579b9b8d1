/*
 * libFuzzer target of the predictive reader (every type of defs.kv is
 * decided at its first token, so each reader runs the type's steps first
 * and the automaton only where they fail). The input, up to its first NUL
 * byte, is read as each type three ways: by the type's reader, by the
 * automaton alone (textread_lr from the type's start state) and by the
 * steps alone. The reader and the automaton must give the same: the same
 * failure position, or equal values; where the steps read a value (also
 * from a text with parentheses, which the reader gives to the automaton
 * alone), the automaton must read an equal one. A value must print as a
 * text that reads back as an equal value and prints the same text again.
 * Anything else aborts, and so does any sanitizer report.
 */
#include "../agree.h"
#include "Doc.h"
#include "Ex.h"
#include "Exs.h"
#include "Name.h"
#include "Names.h"
#include "Nums.h"
#include "Op.h"
#include "Stmt.h"
#include "Stmts.h"
#include "Strs.h"

/* The steps are the library's own functions; a type that did not read
 * predictively would have none, and the target would not link. */
#define PREDICTIVE(T, CT) \
	TYPE(T, CT)       \
	void T##_read_step(struct textread *r);
PREDICTIVE(Doc, union Doc)
PREDICTIVE(Stmts, struct Stmts)
PREDICTIVE(Nums, struct Nums)
PREDICTIVE(Strs, struct Strs)
PREDICTIVE(Names, struct Names)
PREDICTIVE(Exs, struct Exs)
PREDICTIVE(Stmt, union Stmt)
PREDICTIVE(Name, union Name)
PREDICTIVE(Ex, union Ex)
PREDICTIVE(Op, union Op)

#define ENTRY(i, T) {i, read_##T, T##_read_step, show_##T, isequal_##T}
static const struct type types[] = {ENTRY(0, Doc),  ENTRY(1, Stmts), ENTRY(2, Nums), ENTRY(3, Strs),
				    ENTRY(4, Names), ENTRY(5, Exs),   ENTRY(6, Stmt), ENTRY(7, Name),
				    ENTRY(8, Ex),    ENTRY(9, Op)};

static void check(const struct type *t, const char *text)
{
	void *value = NULL, *automaton = NULL;
	struct textread steps;
	const char *stepped = textread_run(&steps, cx, text, t->step);
	const char *q = textread_lr(cx, &textread_tables, t->start, text, &automaton);
	const char *r = t->read(text, &value);
	if (stepped == NULL && (q != NULL || !t->isequal(steps.value, automaton))) {
		abort(); /* the steps read a value the automaton does not */
	}
	agree(t, text, r, value, q, automaton);
}

int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	(void)argc;
	(void)argv;
	cx = GC_CONTEXT_NEW();
	return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz_each_type(data, size, types, sizeof types / sizeof types[0], check);
	return 0;
}
