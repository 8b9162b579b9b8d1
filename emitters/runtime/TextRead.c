/*
 * The automaton's reader (textread_lr) and the work count that both
 * machines keep per context (declared in the library's own header).
 */
#include <stdint.h>
#include <string.h>

/* ---- The automaton's reader ---- */

/* A condition that a read meets seldom (parentheses, failures): the
 * compiler keeps the registers for the other paths. TEXTREAD_INLINE: a
 * step of the readers that is inlined wherever it is called;
 * TEXTREAD_MAYBE_UNUSED: what only the coded states use, which a library
 * may not (the labels of the code they share, for one). */
#if defined(__GNUC__)
#define TEXTREAD_RARE(x) __builtin_expect(!!(x), 0)
#define TEXTREAD_INLINE static inline __attribute__((always_inline))
#define TEXTREAD_MAYBE_UNUSED __attribute__((unused))
#else
#define TEXTREAD_RARE(x) (x)
#define TEXTREAD_INLINE static inline
#define TEXTREAD_MAYBE_UNUSED
#endif

/* A parenthesis of the text: where it stands, and the height of the stack
 * below the value it holds (TEXTREAD_UNSET until the value's first token
 * is shifted). */
struct textread_paren {
	unsigned long height;
	const char *at;
};
#define TEXTREAD_UNSET ((unsigned long)-1)

/* What a context keeps from one read to the next: the stack, the open
 * parentheses, those closed whose value is not yet complete, and the work
 * of the latest read. */
struct textread_kept {
	struct textread_item *items;
	unsigned long cap;
	struct textread_paren *opens, *closes;
	unsigned long opens_cap, closes_cap;
	unsigned long long work;
};

static struct textread_kept *textread_kept_of(struct GC_context *cx)
{
	void **slot = GC_reader_slot(cx);
	struct textread_kept *k = *slot;

	if (k != NULL)
		return k;
	k = TEXTREAD_MALLOC(sizeof *k);
	if (k == NULL)
		return NULL;
	k->items = TEXTREAD_MALLOC(64 * sizeof *k->items);
	if (k->items == NULL) {
		free(k);
		return NULL;
	}
	k->cap = 64;
	k->opens = k->closes = NULL;
	k->opens_cap = k->closes_cap = 0;
	k->work = 0;
	*slot = k;
	return k;
}

void textread_note_work(struct GC_context *cx, unsigned long long work)
{
	struct textread_kept *k = textread_kept_of(cx);
	if (k != NULL)
		k->work = work;
}

unsigned long long textread_work(struct GC_context *cx)
{
	const struct textread_kept *k;
	GC_REQUIRE(cx != NULL, "textread_work", "NULL context");
	k = *GC_reader_slot(cx);
	return k != NULL ? k->work : 0;
}

/* Room for entry `n` of the parentheses at *parens: 0 without memory. */
static int textread_paren_room(struct textread_paren **parens, unsigned long *cap, unsigned long n)
{
	struct textread_paren *more;
	unsigned long want;

	if (n < *cap)
		return 1;
	want = *cap == 0 ? 16 : *cap * 2;
	if (want < *cap || want > (unsigned long)-1 / sizeof **parens)
		return 0;
	more = TEXTREAD_REALLOC(*parens, want * sizeof **parens);
	if (more == NULL)
		return 0;
	*parens = more;
	*cap = want;
	return 1;
}

/* The entry of state `s` for terminal `term`: its action, or NULL where
 * the state does not act on it. */
static inline const struct textread_entry *textread_entry_of(const struct textread_tables *t,
							     const struct textread_state *s, unsigned int term)
{
	const struct textread_entry *e = &t->entries[s->base + term];
	return e->check >> 2 == s->row ? e : NULL;
}

/* The length of the integer at `p` (a sign, digits), 0 for none, and its
 * magnitude in *number: TEXTREAD_BIG for more than 19 digits, which a
 * magnitude of 64 bits may not hold (the sum wraps then, unused). */
static inline size_t textread_int_length(const char *p, unsigned long long *number)
{
	const char *q = p + (*p == '-' || *p == '+'), *digits = q;
	unsigned long long magnitude = 0;
	unsigned int digit = (unsigned int)(*q - '0');

	if (digit > 9)
		return 0;
	do {
		magnitude = magnitude * 10 + digit;
		digit = (unsigned int)(*++q - '0');
	} while (digit <= 9);
	*number = q - digits <= 19 ? magnitude : TEXTREAD_BIG;
	return (size_t)(q - p);
}

/* The length of the string at `p` (quotes and C escapes), 0 for none; an
 * unclosed string is noted where it runs out. In *number the length of
 * its characters between the quotes where it holds no escape, else
 * TEXTREAD_BIG. */
static inline size_t textread_string_length(const char *p, const char **furthest, unsigned long long *number)
{
	const char *q = p + 1;
	int escaped = 0;

	if (*p != '"')
		return 0;
	while (*q != '"') {
		if (*q == '\0' || (*q == '\\' && q[1] == '\0')) {
			TEXTREAD_NOTE(furthest, q);
			return 0;
		}
		escaped |= *q == '\\';
		q += *q == '\\' ? 2 : 1;
	}
	*number = escaped ? TEXTREAD_BIG : (unsigned long long)(q - p - 1);
	return (size_t)(q + 1 - p);
}

/* Whether the `n` characters at `p` (n >= 1, the first known to be the literal's;
 * the text holds at least n before its end) are those of the literal `l`:
 * compared by words, two that overlap where n is not their size. */
TEXTREAD_INLINE int textread_same(const char *p, const char *l, size_t n)
{
	if (n >= 8) {
		uint64_t x, y;
		size_t i;
		for (i = 0; i + 8 < n; i += 8) {
			memcpy(&x, p + i, 8);
			memcpy(&y, l + i, 8);
			if (x != y)
				return 0;
		}
		memcpy(&x, p + n - 8, 8);
		memcpy(&y, l + n - 8, 8);
		return x == y;
	}
	if (n >= 4) {
		uint32_t a, b, c, d;
		memcpy(&a, p, 4), memcpy(&b, l, 4);
		memcpy(&c, p + n - 4, 4), memcpy(&d, l + n - 4, 4);
		return ((a ^ b) | (c ^ d)) == 0;
	}
	if (n >= 2) {
		uint16_t a, b, c, d;
		memcpy(&a, p, 2), memcpy(&b, l, 2);
		memcpy(&c, p + n - 2, 2), memcpy(&d, l + n - 2, 2);
		return ((a ^ b) | (c ^ d)) == 0;
	}
	return 1;
}

/* What the scanner gives besides the terminals: a parenthesis that opens
 * or closes a value, and nothing that the state acts on. */
#define TEXTREAD_OPEN (~0u - 2)
#define TEXTREAD_CLOSE (~0u - 1)
#define TEXTREAD_NONE (~0u)

/* The terminal at `p` (after white space) that state `s` acts on, and its
 * length; else a parenthesis, or TEXTREAD_NONE. First the terminals a
 * printed text may need: the longest literal (the state's literals that
 * begin with the first character, the longest first), an integer or a
 * string where longer; then those of the hand-written forms alike. A
 * literal or number that runs into a letter or digit is noted in
 * *furthest where it does. An integer's magnitude, a
 * string's length without escapes, is left in *number; the state's entry
 * for the terminal in *entry. */
TEXTREAD_INLINE unsigned int textread_scan(const struct textread_tables *t, const struct textread_state *s,
					const char *p, const char *end, size_t *length, const char **furthest,
					unsigned long long *number, const struct textread_entry **entry)
{
	/* the best terminal of the printed texts, and of the hand-written forms */
	unsigned int best = TEXTREAD_NONE, hand_best = TEXTREAD_NONE;
	size_t best_length = 0, hand_length = 0, n;
	const unsigned char c = (unsigned char)*p;
	const struct textread_entry *e, *best_entry = NULL, *hand_entry = NULL;
	const struct textread_candidate *d;

	for (d = &t->candidates[t->firsts[s->lits + t->columns[c]]]; d->term != 0; d++) {
		/* the first character chose the list */
		const size_t i = d->length;
		if ((size_t)(end - p) < i || !textread_same(p, t->literals[d->term - TEXTREAD_LITERALS], i))
			continue;
		e = &t->entries[s->base + d->term];
		if (d->word && TEXTREAD_IS_WORD(p[i])) {
			TEXTREAD_NOTE(furthest, p + i); /* need at least one space between words */
		} else if ((e->check & TEXTREAD_HAND) == 0) {
			if (best == TEXTREAD_NONE) {
				best = d->term;
				best_length = i;
				best_entry = e;
			}
			/* the longest one taken: the shorter ones matter only
			 * where they are words run into by this one */
			if (!d->more)
				break;
		} else if (hand_best == TEXTREAD_NONE) {
			hand_best = d->term;
			hand_length = i;
			hand_entry = e;
		}
	}
	if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
		/* show writes no "+" before an integer: an integer with one is of
		 * the hand-written forms, after every literal the state takes, so
		 * that a postfix "+" written straight before an integer is read as
		 * that postfix */
		int printed;
		if ((e = textread_entry_of(t, s, TEXTREAD_INT)) != NULL &&
		    (n = textread_int_length(p, number)) >
			    ((printed = (e->check & TEXTREAD_HAND) == 0 && c != '+') ? best_length : hand_length)) {
			if (TEXTREAD_IS_WORD(p[n])) {
				TEXTREAD_NOTE(furthest, p + n);
			} else if (printed) {
				best = TEXTREAD_INT;
				best_length = n;
				best_entry = e;
			} else {
				hand_best = TEXTREAD_INT;
				hand_length = n;
				hand_entry = e;
			}
		}
	} else if (c == '"' && (e = textread_entry_of(t, s, TEXTREAD_STRING)) != NULL &&
		   (n = textread_string_length(p, furthest, number)) >
			   ((e->check & TEXTREAD_HAND) == 0 ? best_length : hand_length)) {
		if ((e->check & TEXTREAD_HAND) == 0) {
			best = TEXTREAD_STRING;
			best_length = n;
			best_entry = e;
		} else {
			hand_best = TEXTREAD_STRING;
			hand_length = n;
			hand_entry = e;
		}
	}
	if (best != TEXTREAD_NONE) {
		*length = best_length;
		*entry = best_entry;
		return best;
	}
	if (hand_best != TEXTREAD_NONE) {
		*length = hand_length;
		*entry = hand_entry;
		return hand_best;
	}
	*entry = NULL;
	*length = 1;
	if (c == '(')
		return TEXTREAD_OPEN;
	if (c == ')')
		return TEXTREAD_CLOSE;
	*length = 0;
	if (c == '\0' && (*entry = textread_entry_of(t, s, TEXTREAD_END)) != NULL)
		return TEXTREAD_END;
	return TEXTREAD_NONE;
}

/* The token at `p` (after white space) that a state tests first (its
 * `quick`), where the whole scan would take it, and its length; else
 * TEXTREAD_NONE. */
static inline unsigned int textread_quick(const struct textread_tables *t, unsigned int quick, const char *p,
					  size_t *length, const char **furthest, unsigned long long *number)
{
	unsigned char c = (unsigned char)*p;
	size_t n = 0;

	if (quick >> 3 != 0 && c == (unsigned char)*t->literals[(quick >> 3) - TEXTREAD_LITERALS]) {
		const char *l = t->literals[(quick >> 3) - TEXTREAD_LITERALS];
		while (l[n] != '\0' && p[n] == l[n])
			n++;
		if (l[n] != '\0' || ((quick & TEXTREAD_QUICK_WORD) != 0 && TEXTREAD_IS_WORD(p[n])))
			return TEXTREAD_NONE;
		*length = n;
		return quick >> 3;
	}
	if ((quick & TEXTREAD_QUICK_INT) != 0 && ((c >= '0' && c <= '9') || c == '-')) {
		*length = n = textread_int_length(p, number);
		return n != 0 && !TEXTREAD_IS_WORD(p[n]) ? TEXTREAD_INT : TEXTREAD_NONE;
	}
	*length = (quick & TEXTREAD_QUICK_STRING) != 0 && c == '"' ? textread_string_length(p, furthest, number) : 0;
	return *length != 0 ? TEXTREAD_STRING : TEXTREAD_NONE;
}

/* Appends the integer or string token at `p` (an integer's magnitude
 * `number`) to the list items[top] by the production `append`: 0, with the
 * failure's place in *failed, where its build function fails. */
static inline int textread_append_token(struct GC_context *cx, const struct textread_production *append,
					struct textread_item *items, unsigned long top, const char *p,
					unsigned long long number, const char **failed)
{
	const char *bad = items[top].at;

	items[top + 1].at = p;
	items[top + 1].number = number;
	items[top + 1].bare = NULL;
	if (!append->build(cx, append->alt, items + top, &items[top].value, &bad)) {
		*failed = bad;
		return 0;
	}
	return 1;
}

/* The closed parentheses whose value the stack of `top` + 1 entries now
 * holds complete, one value that is not a list directly above their
 * height: done with (the latest closed has the greatest height). */
#define TEXTREAD_SETTLE(items, top, closes, nclosed, ncloses) \
	do { \
		while ((nclosed) < (ncloses) && (closes)[nclosed].height == (top) && \
		       (t->states[(items)[top].state].flags & TEXTREAD_VALUE) != 0) \
			(nclosed)++; \
		if ((nclosed) == (ncloses)) \
			(nclosed) = (ncloses) = 0; \
	} while (0)

/* Whether a value may be nested too deep to read: without a limit (the
 * largest, by default) the heights of the values on the stack are not
 * kept, as no value can be nested that deep. */
#define TEXTREAD_DEPTH_LIMITED (TLV_DECODE_MAX_DEPTH < 0xFFFFFFFFu)

/* Makes the value of `prod` (not the whole text's) from items[base] to
 * items[top], in place of the first (`p`: where the text is, for none): 0,
 * with the failure's place in *failed, where that fails. */
TEXTREAD_INLINE int textread_reduce(struct GC_context *cx, const struct textread_production *prod, unsigned int kind,
				  unsigned int tokens,
				  struct textread_item *items, unsigned long base, unsigned long top, const char *p,
				  const char **failed)
{
	struct textread_item made;

	if (kind == TEXTREAD_PASS) {
		/* a list in brackets, or without them */
		made = items[base + prod->alt];
		made.bare = prod->alt == 0 ? made.at : NULL;
		items[base] = made;
	} else {
		/* the value made takes the place of the production's first
		 * symbol, where its text begins */
		const char *at = prod->length != 0 ? items[base].at : p,
			   *bare = kind == TEXTREAD_BUILD && !tokens ? items[top].bare : NULL;
		void *made_value = NULL;
#if TEXTREAD_DEPTH_LIMITED
		const char *deepest = at;
		unsigned int height = 0;
		if (kind == TEXTREAD_APPEND) {
			/* a list is as high as its highest element's value, plus 1 */
			if (items[base].height >= items[top].height) {
				height = items[base].height + (items[base].height == items[top].height);
				deepest = items[base].deepest;
			} else {
				height = items[top].height + 1;
				deepest = items[top].deepest;
			}
		} else if (tokens) {
			height = 1; /* of tokens only: nothing nested */
		} else {
			unsigned long i;
			for (i = base; i <= top; i++)
				if (items[i].height > height) {
					height = items[i].height;
					deepest = items[i].deepest;
				}
			height++;
		}
		if (TEXTREAD_RARE(height > TLV_DECODE_MAX_DEPTH)) {
			*failed = deepest; /* failed: nested too deep, where the deepest value begins */
			return 0;
		}
		items[base].deepest = deepest;
		items[base].height = height;
#endif
		/* a list that ends an element of a list stands in brackets */
		if (kind == TEXTREAD_APPEND && TEXTREAD_RARE(items[top].bare != NULL)) {
			*failed = items[top].bare;
			return 0;
		}
		if (kind != TEXTREAD_ABSENT) {
			const char *bad = at;
			if (TEXTREAD_RARE(!prod->build(cx, prod->alt, items + base, &made_value, &bad))) {
				*failed = bad;
				return 0;
			}
		}
		items[base].at = at;
		items[base].value = made_value;
		items[base].bare = bare;
	}
	return 1;
}

/* Room for one more entry above `top` on the stack of `k`: 0 without memory. */
static inline TEXTREAD_MAYBE_UNUSED int textread_stack_room(struct textread_kept *k, unsigned long top)
{
	struct textread_item *more;
	if (!TEXTREAD_RARE(top + 1 == k->cap))
		return 1;
	more = k->cap <= (unsigned long)-1 / 2 / sizeof *more ? TEXTREAD_REALLOC(k->items, k->cap * 2 * sizeof *more) : NULL;
	if (more != NULL)
		k->items = more, k->cap *= 2;
	return more != NULL;
}

/* What a read carries to the states a library codes directly and back. */
struct textread_coded_run {
	unsigned long top, shifted_at;
	const char *p, *furthest, *failed, *end;
	unsigned long long work, since_shift;
	unsigned int state;
};
/* The coded states (label s<N> for state N) do what textread_lr does,
 * each in a line that names its constants and jumps to the code they
 * share (so the function grows by a few instructions a state):
 * TEXTREAD_D_REDUCE(prod) the state's one reduction; _LITERAL(text,
 * length, word, to), _INT(to), _STRING(to) shift a token tried first;
 * else the scan at d_scan, which hands the read back (1 where it ended)
 * at what only textread_lr takes. */
#define TEXTREAD_D_BEGIN \
	const char *p = r->p, *furthest = r->furthest, *literal = NULL; \
	unsigned long top = r->top, shifted_at = r->shifted_at, base, few = 2 * (t->nonterminals + 2ul); \
	unsigned long long work = r->work, since_shift = r->since_shift, number = 0; \
	unsigned int state = r->state, ended = 1; \
	int word = 0; \
	size_t length = 0; struct textread_item *items = k->items; \
	const struct textread_production *prod = NULL; \
	(void)cx, (void)value, (void)furthest, (void)base, (void)few, (void)length, (void)literal, (void)word; \
	goto d_dispatch
/* Whether the whole text read by the start production `prod` is a value
 * of the type being read: types whose texts begin through one another in a
 * long chain share a start state, each with a number of its own for it, in
 * the accepting production's `alt`; an absent value is one of any type. */
#define TEXTREAD_ACCEPTS(prod, items, base) ((prod)->alt == (items)[0].state || (items)[base].value == NULL)
#define TEXTREAD_D_FAIL(at) \
	do { r->failed = (at); goto d_end; } while (0)
#define TEXTREAD_D_SHIFT(to) \
	do { \
		if (!textread_stack_room(k, top)) \
			TEXTREAD_D_FAIL(p); /* failed: no memory for the stack */ \
		items = k->items, items[++top].state = (to); \
		items[top].at = p, items[top].value = NULL, items[top].bare = NULL; \
		items[top].number = number, items[top].height = 0; \
		p += length, since_shift = 0, shifted_at = top; \
	} while (0)
#define TEXTREAD_D_SKIP TEXTREAD_SKIP_BLANK(p)
#define TEXTREAD_D_LITERAL(text, n, is_word, to) \
	if (*p == (text)[0]) { \
		literal = (text), length = (n), word = (is_word), state = (to); \
		goto d_literal; \
	}
#define TEXTREAD_D_INT(to) \
	if ((*p >= '0' && *p <= '9') || *p == '-') { \
		state = (to); \
		goto d_int; \
	}
#define TEXTREAD_D_STRING(to) \
	if (*p == '"') { \
		state = (to); \
		goto d_string; \
	}
#define TEXTREAD_D_OUT goto d_scan
/* A reduction by the production at `prod`, as textread_lr takes it. */
#define TEXTREAD_D_REDUCE_BY(prod, kind, tokens) \
	do { \
		work++; \
		if (TEXTREAD_RARE(++since_shift > few) && \
		    since_shift > ((unsigned long long)shifted_at + 2) * (t->nonterminals + 2)) \
			TEXTREAD_D_FAIL(p); /* failed: a value read from no text over and over */ \
		if ((prod)->length == 0 && !textread_stack_room(k, top)) \
			TEXTREAD_D_FAIL(p); /* failed: no memory for the stack */ \
		items = k->items, base = top + 1 - (prod)->length; \
		if ((kind) == TEXTREAD_ACCEPT) { \
			if (!TEXTREAD_ACCEPTS(prod, items, base)) \
				TEXTREAD_D_FAIL(p); /* failed: a value of another type */ \
			*value = items[base].value; \
			goto d_end; \
		} \
		if (!textread_reduce(cx, (prod), (kind), (tokens), items, base, top, p, &r->failed)) \
			goto d_end; \
		items[top = base].state = state = textread_gotos[textread_states[items[base - 1].state].gotos + (prod)->lhs]; \
	} while (0)
/* _REDUCE(n) by a production of tokens only that builds a value, one that
 * appends to a list, one that hands a value on, any other */
#define TEXTREAD_D_REDUCE_TOKENS(n) \
	do { prod = &textread_productions[n]; goto d_reduce_tokens; } while (0)
#define TEXTREAD_D_REDUCE_APPEND(n) \
	do { prod = &textread_productions[n]; goto d_reduce_append; } while (0)
#define TEXTREAD_D_REDUCE_PASS(n) \
	do { prod = &textread_productions[n]; goto d_reduce_pass; } while (0)
#define TEXTREAD_D_REDUCE(n) \
	do { prod = &textread_productions[n]; goto d_reduce; } while (0)
#define TEXTREAD_D_END \
	goto d_scan; \
	d_literal: TEXTREAD_MAYBE_UNUSED; \
	if (strncmp(p, literal, length) != 0 || (word && TEXTREAD_IS_WORD(p[length]))) \
		goto d_scan; \
	goto d_push; \
	d_int: TEXTREAD_MAYBE_UNUSED; \
	if ((length = textread_int_length(p, &number)) == 0 || TEXTREAD_IS_WORD(p[length])) \
		goto d_scan; \
	goto d_push; \
	d_string: TEXTREAD_MAYBE_UNUSED; \
	if ((length = textread_string_length(p, &furthest, &number)) == 0) \
		goto d_scan; \
	d_push: \
	work++; \
	TEXTREAD_D_SHIFT(state); \
	goto d_dispatch; \
	d_reduce_tokens: TEXTREAD_MAYBE_UNUSED; \
	TEXTREAD_D_REDUCE_BY(prod, TEXTREAD_BUILD, 1); \
	goto d_dispatch; \
	d_reduce_append: TEXTREAD_MAYBE_UNUSED; \
	TEXTREAD_D_REDUCE_BY(prod, TEXTREAD_APPEND, 0); \
	goto d_dispatch; \
	d_reduce_pass: TEXTREAD_MAYBE_UNUSED; \
	TEXTREAD_D_REDUCE_BY(prod, TEXTREAD_PASS, 0); \
	goto d_dispatch; \
	d_reduce: TEXTREAD_MAYBE_UNUSED; \
	TEXTREAD_D_REDUCE_BY(prod, prod->kind, prod->tokens); \
	goto d_dispatch; \
	d_scan: { \
		const struct textread_state *s = &textread_states[state = items[top].state]; \
		const struct textread_entry *a; unsigned int term; int act; \
		if ((s->flags & TEXTREAD_APPEND_INTS) != 0 || s->reduce < 0) \
			goto d_out; /* a list of integers, the whole text's reduction */ \
		TEXTREAD_SKIP_BLANK(p); \
		if ((term = textread_quick(t, s->quick, p, &length, &furthest, &number)) != TEXTREAD_NONE) \
			a = &textread_entries[s->base + term]; \
		else if ((term = textread_scan(t, s, p, r->end, &length, &furthest, &number, &a)) >= TEXTREAD_OPEN) \
			goto d_out; \
		for (work++, act = a->act; act < 0;) { \
			prod = &textread_productions[-1 - act]; \
			TEXTREAD_D_REDUCE_BY(prod, prod->kind, prod->tokens); \
			s = &textread_states[state]; \
			if (s->reduce >= 0 && (a = textread_entry_of(t, s, term)) == NULL) \
				goto d_dispatch; /* scanned anew in this state */ \
			act = s->reduce < 0 ? s->reduce : a->act; \
		} \
		TEXTREAD_D_SHIFT(state = (unsigned int)act); \
		goto d_dispatch; \
	} \
	d_out: ended = 0, state = items[top].state; \
	d_end: \
	r->p = p, r->furthest = furthest, r->top = top, r->shifted_at = shifted_at; \
	r->work = work, r->since_shift = since_shift, r->state = state; \
	return (int)ended

/* The reader, with the states a library codes (`coded`: the library's
 * textread_lr_coded, a function of its own, since one function that holds
 * both reads slower) or without them. */
TEXTREAD_INLINE const char *textread_run_lr(struct GC_context *cx, const struct textread_tables *t, unsigned int start,
					    const char *text, void **value, int coded)
{
	struct textread_kept *k = textread_kept_of(cx);
	struct textread_item *items;
	struct textread_paren *opens, *closes;
	const char *p = text, *furthest = text, *failed = NULL, *end = text + strlen(text); /* the NUL */
	unsigned long top = 0, shifted_at = 0, cap, nopens = 0, nset = 0, ncloses = 0, nclosed = 0;
	unsigned long long work = 0, since_shift = 0, few = 2 * ((unsigned long long)t->nonterminals + 2);
	unsigned int term = TEXTREAD_NONE, state = start; /* the state on top */
	int scanned_here = 0; /* the lookahead was scanned for the state on top */
	size_t length = 0;
	unsigned long long number = 0; /* the magnitude of an integer scanned */
	const struct textread_entry *scanned = NULL; /* the entry of the token scanned */

	*value = NULL;
	if (k == NULL)
		return text; /* failed: no memory for the stack */
	items = k->items;
	cap = k->cap;
	opens = k->opens;
	closes = k->closes;
	items[0].state = start;
	items[0].at = text;
	items[0].deepest = text;
	items[0].value = NULL;
	items[0].bare = NULL;
	items[0].height = 0;
	for (;;) {
		const struct textread_state *s = &t->states[state];
		const struct textread_entry *a;
		const struct textread_production *prod;
		unsigned long base;
		int act;

		if (coded && (s->flags & TEXTREAD_DIRECT) != 0 && (nopens | ncloses) == 0 && term == TEXTREAD_NONE) {
			struct textread_coded_run run = {top, shifted_at, p, furthest, NULL, end, work, since_shift, state};
			int ended = t->direct(cx, t, k, &run, value);
			items = k->items, cap = k->cap, top = run.top, shifted_at = run.shifted_at, p = run.p;
			furthest = run.furthest, work = run.work, since_shift = run.since_shift;
			s = &t->states[state = run.state], failed = run.failed;
			if (ended)
				break;
		}

		/* room for the entry a shift or a reduction from nothing pushes */
		if (TEXTREAD_RARE(top + 1 == cap)) {
			struct textread_item *more = cap <= (unsigned long)-1 / 2 / sizeof *items
							     ? TEXTREAD_REALLOC(items, cap * 2 * sizeof *items)
							     : NULL;
			if (more == NULL) {
				failed = p; /* failed: no memory for the stack */
				break;
			}
			k->items = items = more;
			k->cap = cap = cap * 2;
		}
		/* The state's one reduction, without a token; but where it would
		 * take a value out of an open parenthesis, the next token first
		 * (a ")" that closes it). */
		if (s->reduce < 0 &&
		    (!TEXTREAD_RARE(nset != 0) || top + 1 - t->productions[-1 - s->reduce].length >= opens[nset - 1].height)) {
			act = s->reduce;
			goto reduce;
		}
		if (term == TEXTREAD_NONE) {
			TEXTREAD_SKIP_BLANK(p);
			if (TEXTREAD_RARE((s->flags & TEXTREAD_APPEND_INTS) != 0) && nopens == 0 && ncloses == 0) {
				/* A list of integers: each appended as it is scanned, so
				 * long as no literal may begin where it does (the scanner
				 * would weigh it then) and it does not run into a letter
				 * or digit (which the scanner notes). */
				const struct textread_production *append =
					&t->productions[-1 - t->states[t->entries[s->base + TEXTREAD_INT].act].reduce];
				for (;;) {
					unsigned char c = (unsigned char)*p;
					if (!((c >= '0' && c <= '9') || c == '-') || t->columns[c] != 0)
						break;
					length = textread_int_length(p, &number);
					if (length == 0 || TEXTREAD_IS_WORD(p[length]))
						break;
					if (!textread_append_token(cx, append, items, top, p, number, &failed))
						break;
					work += 2;
					p += length;
					since_shift = 1;
					shifted_at = top + 1;
					TEXTREAD_SKIP_BLANK(p);
				}
				if (failed != NULL)
					break;
			}
			term = s->quick != 0 ? textread_quick(t, s->quick, p, &length, &furthest, &number) : TEXTREAD_NONE;
			if (term != TEXTREAD_NONE)
				scanned = &t->entries[s->base + term];
			else
				term = textread_scan(t, s, p, end, &length, &furthest, &number, &scanned);
			scanned_here = 1;
			work++;
			if (TEXTREAD_RARE(term == TEXTREAD_OPEN || term == TEXTREAD_CLOSE)) {
				/* a ")" that this state does not take as a literal, in a
				 * state whose default reduction keeps the values in the
				 * open parentheses: that reduction first, and the next
				 * state scans the ")" anew (as a literal where it takes
				 * one, else as this parenthesis). Not a value read from
				 * no text (an empty list without brackets) after the one
				 * value that the parenthesis holds whole: that would put
				 * a second value in it, where the ")" closes the first */
				if (term == TEXTREAD_CLOSE && s->otherwise < 0) {
					const struct textread_production *fallback = &t->productions[-1 - s->otherwise];
					int holds_one = nset != 0 && top == opens[nset - 1].height &&
							(s->flags & TEXTREAD_VALUE) != 0;
					if ((nset == 0 || top + 1 - fallback->length >= opens[nset - 1].height) &&
					    !(fallback->length == 0 && holds_one)) {
						term = TEXTREAD_NONE;
						act = s->otherwise;
						goto reduce;
					}
				}
				if (term == TEXTREAD_OPEN) {
					/* transparent: its height is the stack's where its
					 * value's first token is shifted */
					if (!textread_paren_room(&k->opens, &k->opens_cap, nopens)) {
						failed = p; /* failed: no memory for the parentheses */
						break;
					}
					opens = k->opens;
					opens[nopens].height = TEXTREAD_UNSET;
					opens[nopens++].at = p;
				} else {
					/* closes the latest open parenthesis, which must hold
					 * a value: complete once the stack holds it alone above
					 * the parenthesis's height */
					if (nopens == 0 || opens[nopens - 1].height == TEXTREAD_UNSET) {
						failed = p; /* failed: nothing open, or nothing inside */
						break;
					}
					if (!textread_paren_room(&k->closes, &k->closes_cap, ncloses)) {
						failed = p; /* failed: no memory for the parentheses */
						break;
					}
					closes = k->closes;
					closes[ncloses].height = opens[--nopens].height;
					closes[ncloses++].at = p;
					nset = nset < nopens ? nset : nopens;
					TEXTREAD_SETTLE(items, top, closes, nclosed, ncloses);
				}
				p += length;
				term = TEXTREAD_NONE;
				continue;
			}
			if (TEXTREAD_RARE(term == TEXTREAD_NONE) && s->otherwise < 0) {
				act = s->otherwise;
				goto reduce;
			}
			if (term == TEXTREAD_NONE) {
				failed = p > furthest ? p : furthest;
				break;
			}
		}
		/* the token scanned for this state comes with its entry */
		a = scanned_here ? scanned : textread_entry_of(t, s, term);
		if (a == NULL && !scanned_here) {
			/* the token as the state before the reductions took it (a
			 * literal ")" where this one takes a parenthesis): scanned
			 * again as this state takes it */
			term = TEXTREAD_NONE;
			continue;
		}
		if (a == NULL && s->otherwise < 0) {
			/* the state's default reduction; the next state scans anew */
			term = TEXTREAD_NONE;
			act = s->otherwise;
			goto reduce;
		}
		if (a == NULL) {
			failed = p > furthest ? p : furthest;
			break;
		}
		act = a->act;
		if (act >= 0) {
			if (TEXTREAD_RARE((nopens | ncloses) != 0)) {
				if (ncloses != 0) {
					failed = closes[nclosed].at; /* failed: the parenthesis holds more than one value */
					break;
				}
				/* the parentheses opened since the last token hold the
				 * value that begins here */
				for (; nset < nopens; nset++)
					opens[nset].height = top + 1;
			} else if ((a->check & TEXTREAD_APPEND_TOKEN) != 0) {
				/* an integer or a string appended to the list on top at
				 * once, as shifting it and reducing would: the list stays
				 * on top, in its state */
				prod = &t->productions[-1 - t->states[act].reduce];
				if (!textread_append_token(cx, prod, items, top, p, number, &failed))
					break;
				work++;
				p += length;
				term = TEXTREAD_NONE;
				since_shift = 1;
				shifted_at = top + 1;
				continue;
			}
			top++;
			items[top].state = state = (unsigned int)act;
			items[top].at = p;
			items[top].value = NULL; /* the word NULL: an absent value */
			items[top].bare = NULL;
			items[top].number = number;
#if TEXTREAD_DEPTH_LIMITED
			items[top].height = 0;
#endif
			p += length;
			term = TEXTREAD_NONE;
			since_shift = 0;
			shifted_at = top;
			continue;
		}
	reduce:
		prod = &t->productions[-1 - act];
		work++;
		scanned_here = 0;
		/* more reductions without a token between them than the values
		 * on the stack can close: a value read from no text over and
		 * over, which the printed texts never need */
		if (TEXTREAD_RARE(++since_shift > few) &&
		    since_shift > ((unsigned long long)shifted_at + 2) * (t->nonterminals + 2)) {
			failed = p;
			break;
		}
		base = top + 1 - prod->length;
		/* a value that begins before an open parenthesis and ends inside
		 * it, or one closed parenthesis holding more than one value */
		if (TEXTREAD_RARE((nset | ncloses) != 0)) {
			if (nset != 0 && base < opens[nset - 1].height) {
				failed = p;
				break;
			}
			if (ncloses != 0 && base < closes[nclosed].height) {
				failed = closes[nclosed].at;
				break;
			}
		}
		if (prod->kind == TEXTREAD_ACCEPT) {
			if (ncloses != 0 || nopens != 0) {
				failed = ncloses != 0 ? closes[nclosed].at : p; /* failed: a parenthesis left open */
				break;
			}
			if (!TEXTREAD_ACCEPTS(prod, items, base)) {
				failed = p; /* failed: a value of another type */
				break;
			}
			*value = items[base].value;
			break;
		}
		if (!textread_reduce(cx, prod, prod->kind, prod->tokens, items, base, top, p, &failed))
			break;
		top = base;
		items[top].state = state = t->gotos[t->states[items[top - 1].state].gotos + prod->lhs];
		if (TEXTREAD_RARE(ncloses != 0))
			TEXTREAD_SETTLE(items, top, closes, nclosed, ncloses);
	}
	k->work = work;
	return failed;
}

const char *textread_lr(struct GC_context *cx, const struct textread_tables *t, unsigned int start, const char *text,
			void **value)
{
	if (t->coded != NULL && (start & TEXTREAD_TABLED) == 0)
		return t->coded(cx, t, start, text, value);
	return textread_run_lr(cx, t, start & ~TEXTREAD_TABLED, text, value, 0);
}

/* ---- Tokens into values, for the build functions ---- */

int textread_big_number(struct textread_item *it)
{
	const char *p = it->at + (*it->at == '-' || *it->at == '+');
	unsigned long long m = 0;
	unsigned int digit;

	for (; (digit = (unsigned int)(*p - '0')) <= 9; p++) {
		if (m > (~0ull - digit) / 10)
			return 0; /* past 64 bits */
		m = m * 10 + digit;
	}
	it->number = m;
	return 1;
}

struct QLstring *textread_string(struct GC_context *cx, const char *at, unsigned long long number)
{
	struct QLstring *s = QLstring_new(cx), *tail = s;
	const char *p = at + 1, *run = p;

	if (number != TEXTREAD_BIG) {
		if (number != 0)
			QLstring_append_chararray(cx, tail, p, (SSIZE_T)number);
		return s;
	}
	/* runs of plain characters in one piece each, an escape by itself */
	for (; *p != '"'; p++) {
		unsigned char c;
		if (*p != '\\')
			continue;
		if (run < p)
			tail = QLstring_append_chararray(cx, tail, run, p - run);
		c = (unsigned char)*++p;
		switch (c) {
		case 'a': c = '\a'; break;
		case 'b': c = '\b'; break;
		case 't': c = '\t'; break;
		case 'n': c = '\n'; break;
		case 'v': c = '\v'; break;
		case 'f': c = '\f'; break;
		case 'r': c = '\r'; break;
		case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
			/* up to three octal digits, the byte their value's low eight bits */
			c = (unsigned char)(c - '0');
			if (p[1] >= '0' && p[1] <= '7') {
				c = (unsigned char)(c * 8 + (*++p - '0'));
				if (p[1] >= '0' && p[1] <= '7')
					c = (unsigned char)(c * 8 + (*++p - '0'));
			}
			break;
		default:
			break; /* the character itself: a quote, a backslash, any other */
		}
		tail = QLstring_append_chararray(cx, tail, (const char *)&c, 1);
		run = p + 1;
	}
	if (run < p)
		QLstring_append_chararray(cx, tail, run, p - run);
	return s;
}
