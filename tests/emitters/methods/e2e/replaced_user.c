/*
 * A program that replaces functions of a library built with -w: every
 * public function of Tok and Toks and the int32 methods. The replacements
 * count their calls and do what the library's own bodies do (origF). The
 * library never calls a public function: showing, comparing, encoding,
 * decoding and reading lists of tokens (through their own bodies, origF)
 * and expressions that hold them count no call, while the program's own
 * calls of the replaced functions reach the replacements.
 *
 * Prints "replaced user: all checks passed" and returns 0 when every check
 * holds; otherwise prints each failed check and returns 1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Expr.h"
#include "GCfunc.h"
#include "QLstring.h"
#include "Tok.h"
#include "Toks.h"

#include "check.h"

static long replaced;

#define REPLACE(ret, name, params, args) \
	ret name params \
	{ \
		replaced++; \
		return orig##name args; \
	}
#define REPLACE_VOID(name, params, args) \
	void name params \
	{ \
		replaced++; \
		orig##name args; \
	}

#define CX struct GC_context *cx
REPLACE_VOID(Tok_apply, (CX, union Tok *x, id_apply_func_t f, num_apply_func_t g), (cx, x, f, g))
REPLACE(struct QLstring *, Tok_get_id_m1, (CX, union Tok *x), (cx, x))
REPLACE(long, Tok_get_num_m1, (CX, union Tok *x), (cx, x))
REPLACE(union Tok *, Tok_getroot_id, (CX), (cx))
REPLACE(union Tok *, Tok_getroot_num, (CX), (cx))
REPLACE(enum Tags, Tok_gettag, (CX, union Tok *x), (cx, x))
REPLACE(int, Tok_isequal, (CX, union Tok *x, union Tok *y), (cx, x, y))
REPLACE(union Tok *, Tok_new_id, (CX), (cx))
REPLACE(union Tok *, Tok_new_num, (CX), (cx))
REPLACE(union Tok *, Tok_newset_id, (CX, struct QLstring *a), (cx, a))
REPLACE(union Tok *, Tok_newset_num, (CX, long a), (cx, a))
REPLACE(const char *, Tok_read, (CX, const char *s, union Tok **x, void *c), (cx, s, x, c))
REPLACE_VOID(Tok_set_id_m1, (CX, union Tok *x, struct QLstring *a), (cx, x, a))
REPLACE_VOID(Tok_set_num_m1, (CX, union Tok *x, long a), (cx, x, a))
REPLACE(struct QLstring *, Tok_show, (CX, union Tok *x), (cx, x))
REPLACE(struct QLstring *, Tok_show_append, (CX, struct QLstring *t, union Tok *x), (cx, t, x))
REPLACE(unsigned int, Tok_tlvdecode, (CX, const char *s, union Tok **x), (cx, s, x))
REPLACE(unsigned int, Tok_tlvdecode_bounded, (CX, const char *s, unsigned long n, union Tok **x), (cx, s, n, x))
REPLACE(unsigned int, Tok_tlvdecode_nested, (CX, const char *s, unsigned long n, union Tok **x, unsigned int d),
        (cx, s, n, x, d))
REPLACE(struct QLstring *, Tok_tlvencode, (CX, union Tok *x, unsigned int *n), (cx, x, n))
REPLACE(struct QLstring *, Tok_tlvencode_append, (CX, struct QLstring *t, union Tok *x, unsigned int *n),
        (cx, t, x, n))
REPLACE_VOID(Toks_add, (CX, struct Toks *b, union Tok *x), (cx, b, x))
REPLACE_VOID(Toks_addlist, (CX, struct Toks *l, struct Toks *r), (cx, l, r))
REPLACE_VOID(Toks_foreach, (CX, struct Toks *x, Toks_foreach_func_t f), (cx, x, f))
REPLACE(union Tok *, Toks_get, (CX, struct Toks *x, int n), (cx, x, n))
REPLACE(struct Toks *, Toks_getroot, (CX), (cx))
REPLACE(int, Toks_isequal, (CX, struct Toks *x, struct Toks *y), (cx, x, y))
REPLACE(int, Toks_length, (CX, struct Toks *x), (cx, x))
REPLACE(struct Toks *, Toks_new, (CX), (cx))
REPLACE(const char *, Toks_read, (CX, const char *s, struct Toks **x, void *c), (cx, s, x, c))
REPLACE_VOID(Toks_remove, (CX, struct Toks *b, union Tok *x), (cx, b, x))
REPLACE_VOID(Toks_removeall, (CX, struct Toks *b), (cx, b))
REPLACE_VOID(Toks_set, (CX, struct Toks *x, int n, union Tok *a), (cx, x, n, a))
REPLACE(struct QLstring *, Toks_show, (CX, struct Toks *x), (cx, x))
REPLACE(struct QLstring *, Toks_show_append, (CX, struct QLstring *t, struct Toks *x), (cx, t, x))
REPLACE(unsigned int, Toks_tlvdecode, (CX, const char *s, struct Toks **x), (cx, s, x))
REPLACE(unsigned int, Toks_tlvdecode_bounded, (CX, const char *s, unsigned long n, struct Toks **x), (cx, s, n, x))
REPLACE(unsigned int, Toks_tlvdecode_nested, (CX, const char *s, unsigned long n, struct Toks **x, unsigned int d),
        (cx, s, n, x, d))
REPLACE(struct QLstring *, Toks_tlvencode, (CX, struct Toks *b, unsigned int *n), (cx, b, n))
REPLACE(struct QLstring *, Toks_tlvencode_append, (CX, struct QLstring *t, struct Toks *b, unsigned int *n),
        (cx, t, b, n))
REPLACE(int, int32_isequal, (CX, long x, long y), (cx, x, y))
REPLACE(const char *, int32_read, (CX, const char *s, long *x, void *c), (cx, s, x, c))
REPLACE(struct QLstring *, int32_show, (CX, long x), (cx, x))
REPLACE(struct QLstring *, int32_show_append, (CX, struct QLstring *t, long x), (cx, t, x))
REPLACE(unsigned int, int32_tlvdecode, (CX, const char *s, long *x), (cx, s, x))
REPLACE(unsigned int, int32_tlvdecode_big, (CX, const char *s, long *x), (cx, s, x))
REPLACE(unsigned int, int32_tlvdecode_little, (CX, const char *s, long *x), (cx, s, x))
REPLACE(struct QLstring *, int32_tlvencode, (CX, long x, unsigned int *n), (cx, x, n))
REPLACE(struct QLstring *, int32_tlvencode_append, (CX, struct QLstring *t, long x, unsigned int *n), (cx, t, x, n))
REPLACE(struct QLstring *, int32_tlvencode_big, (CX, long x, unsigned int *n), (cx, x, n))
REPLACE(struct QLstring *, int32_tlvencode_little, (CX, long x, unsigned int *n), (cx, x, n))

static char text[256], bytes[256];

/* The text of `s`, which must be `want`. */
static void check_text(struct GC_context *cx, struct QLstring *s, const char *want)
{
	QLstring_to_cstring(cx, s, text, sizeof text);
	if (strcmp(text, want) != 0) {
		fprintf(stderr, "printed \"%s\", not \"%s\"\n", text, want);
		failures++;
	}
}

/* The bytes of the record `s` of `size` bytes, copied into `bytes`. */
static void copy_record(struct GC_context *cx, struct QLstring *s, unsigned int size)
{
	CHECK(size <= sizeof bytes);
	QLstring_to_chararray(cx, s, bytes, size);
}

int main(void)
{
	static const char toks_text[] = "[num 7 id  \"x\" ]";
	static const char expr_text[] = "add lit num 1   all [num 7 id  \"x\" ]  ";
	struct GC_context *cx = GC_CONTEXT_NEW();
	struct Toks *a = Toks_new(cx), *b = Toks_new(cx), *back = NULL;
	union Expr *e, *f, *eback = NULL;
	struct QLstring *record;
	unsigned int size = 0;
	int i;

	for (i = 0; i < 2; i++) {
		struct Toks *l = i == 0 ? a : b;
		Toks_add(cx, l, Tok_newset_num(cx, 7));
		Toks_add(cx, l, Tok_newset_id(cx, QLstring_new_from_cstring(cx, "x")));
	}
	e = Expr_newset_add(cx, Expr_newset_lit(cx, Tok_newset_num(cx, 1)), Expr_newset_all(cx, a));
	f = Expr_newset_add(cx, Expr_newset_lit(cx, Tok_newset_num(cx, 1)), Expr_newset_all(cx, b));
	CHECK_EQ(replaced, 12);
	replaced = 0;

	/* The library's methods of the list (its own bodies, as a replacement
	 * calls them) and of the expressions that hold it. */
	check_text(cx, origToks_show(cx, a), toks_text);
	CHECK_EQ(origToks_isequal(cx, a, b), 1);
	record = origToks_tlvencode(cx, a, &size);
	copy_record(cx, record, size);
	CHECK_EQ(origToks_tlvdecode_bounded(cx, bytes, size, &back), size);
	CHECK_EQ(origToks_isequal(cx, a, back), 1);
	CHECK(origToks_read(cx, toks_text, &back, NULL) == NULL);
	CHECK_EQ(origToks_isequal(cx, a, back), 1);
	check_text(cx, Expr_show(cx, e), expr_text);
	CHECK_EQ(Expr_isequal(cx, e, f), 1);
	record = Expr_tlvencode(cx, e, &size);
	copy_record(cx, record, size);
	CHECK_EQ(Expr_tlvdecode_bounded(cx, bytes, size, &eback), size);
	CHECK_EQ(Expr_isequal(cx, e, eback), 1);
	CHECK(Expr_read(cx, expr_text, &eback, NULL) == NULL);
	CHECK_EQ(Expr_isequal(cx, e, eback), 1);
	CHECK_EQ(replaced, 0);

	/* The program's own calls reach the replacements. */
	CHECK_EQ(Toks_isequal(cx, a, b), 1);
	CHECK_EQ(Tok_isequal(cx, origToks_get(cx, a, 0), origToks_get(cx, b, 0)), 1);
	check_text(cx, Tok_show(cx, origToks_get(cx, a, 0)), "num 7 ");
	CHECK_EQ(replaced, 3);
	return check_finish("replaced user");
}
