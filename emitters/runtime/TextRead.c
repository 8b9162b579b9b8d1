/*
 * The machine behind the text readers (declared in 00PrimInt.h). The three
 * stacks of a read (frames, choice points, undo records) start in the read's
 * own structure and move to the heap when they outgrow it; they are freed
 * when the read ends. Without memory for a frame or a choice point a read
 * fails at the position it had reached; without memory for copying a frame
 * or putting a list back it drops its choice points and reads on the ways
 * already taken, so it may fail where it could have read the text, but
 * never reads it as another value: the way taken is the one a read with
 * memory takes first.
 *
 * A read does at most TEXTREAD_WORK_PER_BYTE units of work per byte of its
 * text (and per byte of a fixed allowance for short texts): frames, choice
 * points, values completed while a choice point stands and bytes of strings
 * read. Its steps, and what it allocates on the ways it abandons as on the
 * way it keeps, are as many, times a number that depends on the
 * definitions only. Past them it goes back no more, and fails where it had
 * got furthest unless the way it took reads on to the end.
 *
 * The machine allocates with malloc, realloc and calloc; compiled with
 * TEXTREAD_TEST_ALLOCATION, with textread_test_malloc, _realloc and
 * _calloc, which the program provides (a test fails them in turn).
 */
#ifdef TEXTREAD_TEST_ALLOCATION
void *textread_test_malloc(size_t size);
void *textread_test_realloc(void *p, size_t size);
void *textread_test_calloc(size_t n, size_t size);
#define TEXTREAD_MALLOC textread_test_malloc
#define TEXTREAD_REALLOC textread_test_realloc
#define TEXTREAD_CALLOC textread_test_calloc
#else
#define TEXTREAD_MALLOC malloc
#define TEXTREAD_REALLOC realloc
#define TEXTREAD_CALLOC calloc
#endif
#ifndef TEXTREAD_WORK_PER_BYTE
#define TEXTREAD_WORK_PER_BYTE 256
#endif
#define TEXTREAD_WORK_ALLOWANCE 64

/* Room for one more entry of `size` bytes in the stack at *items, which
 * holds *count of *cap; `first` is the stack's place in the read itself. */
static int textread_room(void **items, unsigned long count, unsigned long *cap, size_t size, void *first)
{
	unsigned long more;
	void *moved;

	if (count < *cap)
		return 1;
	more = *cap * 2;
	if (more < *cap || more > (unsigned long)-1 / size)
		return 0;
	if (*items == first) {
		moved = TEXTREAD_MALLOC(more * size);
		if (moved != NULL)
			memcpy(moved, *items, count * size);
	} else {
		moved = TEXTREAD_REALLOC(*items, more * size);
	}
	if (moved == NULL)
		return 0;
	*items = moved;
	*cap = more;
	return 1;
}

/* No memory for the read's stacks, or no more work allowed: the read ends
 * and fails where it was. The step that called may go on reading; with no
 * choice point left and no frame allowed, it can only complete the way it
 * had taken, or fail. */
static void textread_out_of_memory(struct textread *r, const char *pos)
{
	TEXTREAD_NOTE(&r->furthest, pos);
	r->nchoices = 0;
	r->budget = 0;
	r->limit = 0;
	r->step = NULL;
	r->done = 0;
}

void textread_stop_going_back(struct textread *r, const char *pos)
{
	textread_step step = r->step;
	textread_out_of_memory(r, pos);
	r->step = step;
}

static int textread_frame_room(struct textread *r)
{
	void *items = r->frames;
	int ok = textread_room(&items, r->nframes, &r->frames_cap, sizeof *r->frames, r->frames0);
	r->frames = items;
	return ok;
}

/* After the outermost value: only white space may follow. */
static void textread_end(struct textread *r)
{
	const char *p = r->pos;
	TEXTREAD_SKIP(p);
	if (*p != '\0') {
		textread_fail(r, p);
		return;
	}
	r->done = 1;
	r->step = NULL;
}

static void textread_note_work(struct GC_context *cx, unsigned long long work);

const char *textread_run(struct textread *r, struct GC_context *cx, const char *text, textread_step first)
{
	size_t length = strlen(text);

	r->cx = cx;
	r->made = 0;
	r->resumed = 0;
	r->recalled = 0;
	r->barrier = 0;
	r->budget = (unsigned long)-1;
	if (length < r->budget / TEXTREAD_WORK_PER_BYTE - TEXTREAD_WORK_ALLOWANCE)
		r->budget = ((unsigned long)length + TEXTREAD_WORK_ALLOWANCE) * TEXTREAD_WORK_PER_BYTE;
	r->limit = r->budget;
	r->memo = NULL;
	r->nmemo = r->memo_cap = 0;
	r->pos = text;
	r->value = NULL;
	r->from = text;
	r->furthest = text;
	r->clock = 0;
	r->height = 0;
	r->done = 0;
	r->frames = r->frames0;
	r->frames_cap = sizeof r->frames0 / sizeof r->frames0[0];
	r->choices = r->choices0;
	r->choices_cap = sizeof r->choices0 / sizeof r->choices0[0];
	r->nchoices = 0;
	r->undos = r->undos0;
	r->undos_cap = sizeof r->undos0 / sizeof r->undos0[0];
	r->nundos = 0;
	r->ids = 0;
	r->spent = 0;
	r->seen = NULL;
	r->nseen = r->seen_cap = 0;
	r->failed = NULL;
	r->nfailed = r->failed_cap = 0;
	/* the outermost value's frame, whose reader then finds the end */
	r->frames0[0].depth = 0;
	r->nframes = 0;
	r->frame = 0;
	textread_call(r, text, first, textread_end, 0, 0, 0);
	while (r->step != NULL)
		r->step(r);
	if (r->frames != r->frames0)
		free(r->frames);
	if (r->choices != r->choices0)
		free(r->choices);
	if (r->undos != r->undos0)
		free(r->undos);
	free(r->seen);
	free(r->failed);
	free(r->memo);
	textread_note_work(cx, (unsigned long long)r->ids + r->made + r->spent);
	return r->done ? NULL : r->furthest;
}

void textread_push(struct textread *r, const char *pos, textread_step step, textread_step ret, unsigned int ret_state,
		   unsigned int flags, unsigned int deeper)
{
	if (!textread_frame_room(r)) {
		textread_out_of_memory(r, pos);
		return;
	}
	textread_call(r, pos, step, ret, ret_state, flags, deeper);
}

void textread_fail(struct textread *r, const char *pos)
{
	TEXTREAD_NOTE(&r->furthest, pos);
	textread_backtrack(r);
}

static unsigned long textread_hash(const struct textread_seen *s, unsigned long cap)
{
	unsigned long long h = (unsigned long long)s->frame * 0x9E3779B97F4A7C15ull;
	h ^= (unsigned long long)(size_t)s->pos * 0xC2B2AE3D27D4EB4Full;
	h ^= s->state;
	h ^= h >> 29;
	return (unsigned long)h & (cap - 1);
}

static int textread_is_failed(const struct textread *r, const struct textread_seen *s)
{
	unsigned long i;
	if (r->nfailed == 0)
		return 0;
	for (i = textread_hash(s, r->failed_cap); r->failed[i].frame != 0; i = (i + 1) & (r->failed_cap - 1))
		if (r->failed[i].frame == s->frame && r->failed[i].pos == s->pos && r->failed[i].state == s->state)
			return 1;
	return 0;
}

/* Adds a completion to the set of those that failed; without memory for
 * it, it is only forgotten. */
static void textread_remember(struct textread *r, const struct textread_seen *s)
{
	unsigned long i;
	if (textread_is_failed(r, s))
		return;
	if (2 * (r->nfailed + 1) > r->failed_cap) {
		unsigned long cap = r->failed_cap == 0 ? 1024 : 2 * r->failed_cap, k;
		struct textread_seen *table = TEXTREAD_CALLOC(cap, sizeof *table);
		if (table == NULL)
			return;
		for (k = 0; k < r->failed_cap; k++)
			if (r->failed[k].frame != 0) {
				for (i = textread_hash(&r->failed[k], cap); table[i].frame != 0; i = (i + 1) & (cap - 1))
					;
				table[i] = r->failed[k];
			}
		free(r->failed);
		r->failed = table;
		r->failed_cap = cap;
	}
	for (i = textread_hash(s, r->failed_cap); r->failed[i].frame != 0; i = (i + 1) & (r->failed_cap - 1))
		;
	r->failed[i] = *s;
	r->nfailed++;
}

int textread_failed_before(struct textread *r, const struct textread_frame *f)
{
	struct textread_seen s;
	void *items = r->seen;

	s.frame = r->frames[f->parent].id;
	s.state = 2ul * f->ret_state + (r->pos == f->from);
	s.pos = r->pos;
	if (textread_is_failed(r, &s))
		return 1;
	if (r->seen == NULL) {
		items = TEXTREAD_MALLOC(64 * sizeof *r->seen);
		if (items == NULL)
			return 0;
		r->seen = items;
		r->seen_cap = 64;
	}
	if (!textread_room(&items, r->nseen, &r->seen_cap, sizeof *r->seen, NULL))
		return 0;
	r->seen = items;
	r->seen[r->nseen++] = s;
	return 0;
}

void textread_too_deep(struct textread *r, const char *pos)
{
	r->nchoices = 0;
	r->nundos = 0;
	textread_fail(r, pos);
}

void textread_backtrack(struct textread *r)
{
	struct textread_choice *c;

	if (r->nchoices == 0) {
		r->step = NULL;
		return;
	}
	c = &r->choices[r->nchoices - 1];
	r->resumed++;
	/* The values being read when the choice point was made and returned
	 * since were read one way of several: not kept. */
	if (c->reentry)
		r->barrier = r->ids;
	/* every way on from the completions since the choice point failed */
	while (r->nseen > c->seen)
		textread_remember(r, &r->seen[--r->nseen]);
	while (r->nundos > c->undos) {
		const struct textread_undo *u = &r->undos[--r->nundos];
		u->restore(r->cx, u->base, u->last, u->count);
	}
	/* A new clock: lists noted for the abandoned way are noted again. */
	c->clock = ++r->clock;
	r->frame = c->frame;
	r->nframes = c->frames;
	r->pos = c->pos;
	r->value = c->value;
	r->height = c->height;
	r->step = c->step;
	r->state = c->state;
	r->next = c->next;
}

void textread_choose(struct textread *r, textread_step step, unsigned int state, const char *pos, unsigned long next)
{
	struct textread_choice *c;
	void *items = r->choices;
	int ok = textread_room(&items, r->nchoices, &r->choices_cap, sizeof *r->choices, r->choices0);

	r->choices = items;
	if (!ok) {
		/* Without the other ways, the rest of the text failing would go
		 * back to an older choice point and read another value. */
		textread_out_of_memory(r, pos);
		return;
	}
	if (++r->made + r->ids + r->spent > r->budget) {
		textread_out_of_memory(r, pos);
		return;
	}
	c = &r->choices[r->nchoices++];
	c->reentry = 0;
	c->step = step;
	c->state = state;
	c->pos = pos;
	c->next = next;
	c->value = r->value;
	c->height = r->height;
	c->frame = r->frame;
	c->frames = r->nframes;
	c->undos = r->nundos;
	c->seen = r->nseen;
	c->clock = ++r->clock;
}

void textread_again(struct textread *r, unsigned long next)
{
	r->choices[r->nchoices - 1].next = next;
}

void textread_drop(struct textread *r)
{
	r->nchoices--;
}

struct textread_frame *textread_copy_frame(struct textread *r)
{
	if (!textread_frame_room(r)) {
		/* The frame cannot be copied: the read goes on without going back. */
		r->nchoices = 0;
		return &r->frames[r->frame];
	}
	r->frames[r->nframes] = r->frames[r->frame];
	r->frame = r->nframes++;
	return &r->frames[r->frame];
}

int textread_left_recursion(struct textread *r, textread_step step, const char *p)
{
	unsigned long i = r->frame;

	while (i != 0) {
		const struct textread_frame *f = &r->frames[i];
		if (r->frames[f->parent].start != p)
			return 0;
		if (f->ret == step) {
			/* What the values around read depends on where they are. */
			r->barrier = r->ids;
			return 1;
		}
		i = f->parent;
	}
	return 0;
}

void textread_note_list(struct textread *r, struct textread_frame *f,
			void (*restore)(struct GC_context *, void *, void *, int), void *base, void *last, int count)
{
	struct textread_undo *u;
	void *items = r->undos;
	int ok = textread_room(&items, r->nundos, &r->undos_cap, sizeof *r->undos, r->undos0);

	r->undos = items;
	if (!ok) {
		/* The list cannot be put back: no way taken after here may fail. */
		r->nchoices = 0;
		return;
	}
	u = &r->undos[r->nundos++];
	u->restore = restore;
	u->base = base;
	u->last = last;
	u->count = count;
	f->noted = r->choices[r->nchoices - 1].clock;
}

static unsigned long textread_memo_hash(textread_step step, const char *from, unsigned int flags, unsigned long cap)
{
	unsigned long long h = (unsigned long long)(size_t)from * 0x9E3779B97F4A7C15ull;
	h ^= (unsigned long long)(size_t)step * 0xC2B2AE3D27D4EB4Full;
	h ^= flags;
	h ^= h >> 29;
	return (unsigned long)h & (cap - 1);
}

/* The flags that a value was called with (a list sets TEXTREAD_BRACKETED itself). */
#define TEXTREAD_CALL_FLAGS(f) ((f)->flags & (TEXTREAD_TAIL | TEXTREAD_ELEMENT))

static struct textread_memo *textread_find(const struct textread *r, textread_step step, const char *from,
					   unsigned int flags)
{
	unsigned long i;
	for (i = textread_memo_hash(step, from, flags, r->memo_cap); r->memo[i].step != NULL;
	     i = (i + 1) & (r->memo_cap - 1))
		if (r->memo[i].step == step && r->memo[i].from == from && r->memo[i].flags == flags)
			return &r->memo[i];
	return NULL;
}

void textread_called(struct textread *r)
{
	const struct textread_frame *f = TEXTREAD_FRAME(r);
	const struct textread_memo *m;

	if (r->ids + r->made + r->spent > r->budget) {
		textread_out_of_memory(r, f->from);
		return;
	}
	if (r->nmemo == 0)
		return;
	m = textread_find(r, f->step, f->from, TEXTREAD_CALL_FLAGS(f));

	/* Deeper than it was read, the value might pass the limit of nesting:
	 * it is read again, and fails as it must. */
	if (m == NULL || (f->depth > m->depth && f->depth + m->height + 2 > TLV_DECODE_MAX_DEPTH))
		return;
	r->recalled++;
	r->value = m->value;
	r->height = m->height;
	r->pos = m->end;
	textread_return(r);
}

/* Without memory for it, the value is only not kept. */
void textread_keep(struct textread *r, const struct textread_frame *f)
{
	struct textread_memo *m;
	unsigned long i;

	if (r->nmemo != 0 && textread_find(r, f->step, f->from, TEXTREAD_CALL_FLAGS(f)) != NULL)
		return;
	if (2 * (r->nmemo + 1) > r->memo_cap) {
		unsigned long cap = r->memo_cap == 0 ? 256 : 2 * r->memo_cap, k;
		struct textread_memo *table = TEXTREAD_CALLOC(cap, sizeof *table);
		if (table == NULL)
			return;
		for (k = 0; k < r->memo_cap; k++)
			if (r->memo[k].step != NULL) {
				for (i = textread_memo_hash(r->memo[k].step, r->memo[k].from, r->memo[k].flags, cap);
				     table[i].step != NULL; i = (i + 1) & (cap - 1))
					;
				table[i] = r->memo[k];
			}
		free(r->memo);
		r->memo = table;
		r->memo_cap = cap;
	}
	for (i = textread_memo_hash(f->step, f->from, TEXTREAD_CALL_FLAGS(f), r->memo_cap); r->memo[i].step != NULL;
	     i = (i + 1) & (r->memo_cap - 1))
		;
	m = &r->memo[i];
	m->step = f->step;
	m->from = f->from;
	m->flags = TEXTREAD_CALL_FLAGS(f);
	m->end = r->pos;
	m->value = r->value;
	m->height = r->height;
	m->depth = f->depth;
	r->nmemo++;
	r->limit = 0; /* every call looks for the value it reads */
}

/* ---- The automaton's reader ---- */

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

static void textread_note_work(struct GC_context *cx, unsigned long long work)
{
	struct textread_kept *k = textread_kept_of(cx);
	if (k != NULL)
		k->work = work;
}

unsigned long long textread_work(struct GC_context *cx)
{
	const struct textread_kept *k = *GC_reader_slot(cx);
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
	return e->check >> 1 == s->row ? e : NULL;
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

/* What the scanner gives besides the terminals: a parenthesis that opens
 * or closes a value, and nothing that the state acts on. */
#define TEXTREAD_OPEN (~0u - 2)
#define TEXTREAD_CLOSE (~0u - 1)
#define TEXTREAD_NONE (~0u)

/* The terminal at `p` (after white space) that state `s` acts on, and its
 * length; else a parenthesis, or TEXTREAD_NONE. First the terminals a
 * printed text may need: the longest literal (the trie of all literals
 * walked once), an integer or a string where longer; then those of the
 * hand-written forms alike. A literal or number that runs into a letter or
 * digit is noted in *furthest where it does. An integer's magnitude, a
 * string's length without escapes, is left in *number; the state's entry
 * for the terminal in *entry. */
static inline unsigned int textread_scan(const struct textread_tables *t, const struct textread_state *s,
					const char *p, size_t *length, const char **furthest,
					unsigned long long *number, const struct textread_entry **entry)
{
	/* the best terminal of the printed texts, and of the hand-written forms */
	unsigned int best = TEXTREAD_NONE, hand_best = TEXTREAD_NONE, node;
	size_t best_length = 0, hand_length = 0, i = 0, n;
	unsigned char c = (unsigned char)*p;
	const struct textread_entry *e, *best_entry = NULL, *hand_entry = NULL;

	for (node = t->trie_root[c]; node != 0;) {
		const struct textread_node *d = &t->trie[node];
		unsigned int k;
		/* the first character chose the node */
		for (k = 1; k < d->length && p[i + k] == d->text[k]; k++)
			;
		if (k < d->length)
			break;
		i += k;
		if (d->term != 0 && (e = textread_entry_of(t, s, d->term)) != NULL) {
			if (d->word && TEXTREAD_IS_WORD(p[i])) {
				TEXTREAD_NOTE(furthest, p + i); /* need at least one space between words */
			} else if ((e->check & 1) == 0) {
				best = d->term;
				best_length = i;
				best_entry = e;
			} else {
				hand_best = d->term;
				hand_length = i;
				hand_entry = e;
			}
		}
		c = (unsigned char)p[i];
		for (node = d->child; node != 0 && t->trie[node].c != c; node = t->trie[node].sibling)
			;
	}
	c = (unsigned char)*p;
	if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
		/* show writes no "+" before an integer: an integer with one is of
		 * the hand-written forms, after every literal the state takes, so
		 * that a postfix "+" written straight before an integer is read as
		 * that postfix */
		int printed;
		if ((e = textread_entry_of(t, s, TEXTREAD_INT)) != NULL &&
		    (n = textread_int_length(p, number)) >
			    ((printed = (e->check & 1) == 0 && c != '+') ? best_length : hand_length)) {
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
			   ((e->check & 1) == 0 ? best_length : hand_length)) {
		if ((e->check & 1) == 0) {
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

const char *textread_lr(struct GC_context *cx, const struct textread_tables *t, unsigned int start, const char *text,
			void **value)
{
	struct textread_kept *k = textread_kept_of(cx);
	struct textread_item *items;
	struct textread_paren *opens, *closes;
	const char *p = text, *furthest = text, *failed = NULL;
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
		struct textread_item made;
		unsigned long base;
		int act;

		/* room for the entry a shift or a reduction from nothing pushes */
		if (top + 1 == cap) {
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
		    (nset == 0 || top + 1 - t->productions[-1 - s->reduce].length >= opens[nset - 1].height)) {
			act = s->reduce;
			goto reduce;
		}
		if (term == TEXTREAD_NONE) {
			TEXTREAD_SKIP_BLANK(p);
			if ((s->flags & TEXTREAD_APPEND_INTS) != 0 && nopens == 0 && ncloses == 0) {
				/* A list of integers: each appended as it is scanned, so
				 * long as no literal may begin where it does (the scanner
				 * would weigh it then) and it does not run into a letter
				 * or digit (which the scanner notes). */
				const struct textread_production *append =
					&t->productions[-1 - t->states[t->entries[s->base + TEXTREAD_INT].act].reduce];
				for (;;) {
					unsigned char c = (unsigned char)*p;
					if (!((c >= '0' && c <= '9') || c == '-') || t->trie_root[c] != 0)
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
			term = textread_scan(t, s, p, &length, &furthest, &number, &scanned);
			scanned_here = 1;
			work++;
			if (term == TEXTREAD_OPEN || term == TEXTREAD_CLOSE) {
				/* a ")" that this state does not take as a literal, in a
				 * state whose default reduction keeps the values in the
				 * open parentheses: that reduction first, and the next
				 * state scans the ")" anew (as a literal where it takes
				 * one, else as this parenthesis) */
				if (term == TEXTREAD_CLOSE && s->otherwise < 0 &&
				    (nset == 0 ||
				     top + 1 - t->productions[-1 - s->otherwise].length >= opens[nset - 1].height)) {
					term = TEXTREAD_NONE;
					act = s->otherwise;
					goto reduce;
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
			if (term == TEXTREAD_NONE && s->otherwise < 0) {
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
			if (ncloses != 0) {
				failed = closes[nclosed].at; /* failed: the parenthesis holds more than one value */
				break;
			}
			if ((t->states[act].flags & TEXTREAD_APPEND_TOKEN) != 0 && nopens == 0) {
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
			/* the parentheses opened since the last token hold the value
			 * that begins here */
			for (; nset < nopens; nset++)
				opens[nset].height = top + 1;
			top++;
			items[top].state = state = (unsigned int)act;
			items[top].at = p;
			items[top].deepest = p;
			items[top].value = NULL;
			items[top].bare = NULL;
			items[top].number = number;
			items[top].height = 0;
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
		if (++since_shift > few &&
		    since_shift > ((unsigned long long)shifted_at + 2) * (t->nonterminals + 2)) {
			failed = p;
			break;
		}
		base = top + 1 - prod->length;
		/* a value that begins before an open parenthesis and ends inside
		 * it, or one closed parenthesis holding more than one value */
		if (nset != 0 && base < opens[nset - 1].height) {
			failed = p;
			break;
		}
		if (ncloses != 0 && base < closes[nclosed].height) {
			failed = closes[nclosed].at;
			break;
		}
		made.at = prod->length != 0 ? items[base].at : p;
		made.deepest = made.at;
		made.value = NULL;
		made.bare = NULL;
		made.height = 0;
		if (prod->kind == TEXTREAD_PASS) {
			/* a list in brackets, or without them */
			made = items[base + prod->alt];
			made.bare = prod->alt == 0 ? made.at : NULL;
		} else if (prod->kind == TEXTREAD_ACCEPT) {
			if (ncloses != 0 || nopens != 0) {
				failed = ncloses != 0 ? closes[nclosed].at : p; /* failed: a parenthesis left open */
				break;
			}
			*value = items[base].value;
			break;
		} else {
			unsigned long i;
			for (i = base; i <= top; i++)
				if (items[i].height > made.height) {
					made.height = items[i].height;
					made.deepest = items[i].deepest;
				}
			/* a list is as high as its highest element's value, plus 1 */
			if (prod->kind == TEXTREAD_APPEND && items[base].height > items[top].height) {
				made.height = items[base].height;
				made.deepest = items[base].deepest;
			} else {
				made.height++;
			}
			if (made.height > TLV_DECODE_MAX_DEPTH) {
				failed = made.deepest; /* failed: nested too deep, where the deepest value begins */
				break;
			}
			/* a list that ends an element of a list stands in brackets */
			if (prod->kind == TEXTREAD_APPEND && items[top].bare != NULL) {
				failed = items[top].bare;
				break;
			}
			if (prod->kind == TEXTREAD_BUILD && prod->length != 0)
				made.bare = items[top].bare;
			if (prod->kind == TEXTREAD_BUILD || prod->kind == TEXTREAD_APPEND) {
				const char *bad = made.at;
				if (!prod->build(cx, prod->alt, items + base, &made.value, &bad)) {
					failed = bad;
					break;
				}
			}
		}
		top = base - 1;
		made.state = state = t->gotos[t->states[items[top].state].gotos + prod->lhs];
		items[++top] = made;
		if (ncloses != 0)
			TEXTREAD_SETTLE(items, top, closes, nclosed, ncloses);
	}
	k->work = work;
	return failed;
}
