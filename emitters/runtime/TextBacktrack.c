/*
 * The text readers' backtracking machine (declared in the library's own
 * header). The three stacks of a read (frames, choice points, undo
 * records) start in the read's own structure and move to the heap when
 * they outgrow it; they are freed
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

 */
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
