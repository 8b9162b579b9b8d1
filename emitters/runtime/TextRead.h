/*
 * The machine behind the text readers (<Type>_read). A read keeps the values
 * it is inside of as frames on a stack of its own, on the heap, and runs
 * the readers' steps one after another from a loop, so the C stack that a
 * read takes does not grow with the text, neither with its length nor with
 * its nesting. Where the text can be read in more than one way at a place
 * (literals that begin one another, alternatives without literal), the read
 * notes a choice point and tries the first way; when the rest of the text
 * then fails, it goes back to the latest choice point and tries the next
 * way, with the frames, the position and the lists as they were there.
 *
 * A step reads as far as it can within one value: it calls the reader of a
 * nested value by pushing a frame for it (textread_call) and returns to the
 * loop; when that value is complete its frame is popped (textread_return)
 * and the step named in it goes on with the value in `value`. Values nest at
 * most TLV_DECODE_MAX_DEPTH deep, as the TLV decoders accept them.
 */
#include <stddef.h>

struct textread;
typedef void (*textread_step)(struct textread *r);

/* A value that ends an element of a list: a list read there stands in brackets. */
#define TEXTREAD_TAIL 1u
/* A list element: where none begins, the reader reads nothing and the list ends. */
#define TEXTREAD_ELEMENT 2u
/* A list that began with '['. */
#define TEXTREAD_BRACKETED 4u

/* One value being read. */
struct textread_frame {
	textread_step ret;     /* the step of the enclosing value that goes on after this one */
	textread_step step;    /* the step that reads this one */
	unsigned long parent;  /* the enclosing value's frame */
	void *obj;             /* the object being filled */
	const char *from;      /* where the reader was called */
	const char *start;     /* where the value begins, after white space and parentheses */
	unsigned long parens;  /* the parentheses opened before the value */
	unsigned long born;    /* the clock when the object was made */
	unsigned long noted;   /* the clock of the choice point for which a list's end was noted */
	unsigned long id;      /* tells the frame from every other one of the read */
	unsigned long choices; /* the choice points that stood when the value was called */
	unsigned int ret_state;
	unsigned int flags;    /* TEXTREAD_TAIL, TEXTREAD_ELEMENT, TEXTREAD_BRACKETED */
	unsigned int depth;    /* the values enclosing this one */
	unsigned int height;   /* the greatest height of the values completed inside this one */
};

/* A place where the text may be read in another way. */
struct textread_choice {
	textread_step step;    /* the step that tries the next way */
	const char *pos;
	void *value;
	unsigned long frame, frames, undos, next, clock, seen;
	unsigned int state, height;
	int reentry;           /* a value that holds it has returned already */
};

/* A value completed at `pos` into the frame `frame` (by its id), its step
 * going on at `state` (twice the state, plus 1 for a value read from no
 * text). Once every way on from there failed, any other way of reading a
 * value that ends the same fails as well: the rest of the text is read the
 * same. */
struct textread_seen {
	unsigned long frame;
	unsigned long state;
	const char *pos;
};

/* What reading a value with `step` from `from` (flags TEXTREAD_TAIL and
 * TEXTREAD_ELEMENT as called) gave, where that read could give nothing
 * else: it ended at `end` with `value` of `height`, read at `depth`. */
struct textread_memo {
	textread_step step;
	const char *from, *end;
	void *value;
	unsigned long depth;
	unsigned int flags, height;
};

/* How to put a list back as it was: its last chunk and that chunk's count. */
struct textread_undo {
	void (*restore)(struct GC_context *cx, void *base, void *last, int count);
	void *base, *last;
	int count;
};

struct textread {
	struct GC_context *cx;
	const char *pos;       /* where the step goes on reading */
	void *value;           /* the value completed last */
	const char *from;      /* where the reader of that value was called */
	textread_step step;    /* the step to run next; NULL when the read is over */
	unsigned long frame;   /* the frame of the value being read */
	unsigned long next;    /* what a resumed choice point tries next */
	const char *furthest;  /* the furthest position where reading failed */
	unsigned long clock;   /* counts the choice points made and resumed */
	unsigned long ids;     /* counts the frames made: with the choice points, the read's work */
	unsigned long budget;  /* the frames and choice points the read may make, in proportion to the text's length */
	unsigned long limit;   /* the frames past which a call looks further: the budget, 0 once values are kept */
	unsigned long made;    /* counts the choice points made */
	unsigned long resumed; /* counts the choice points gone back to */
	unsigned long recalled; /* counts the values found again in the memo */
	unsigned long barrier; /* frames of this id and below may depend on where they are read: not kept */
	unsigned int state, height;
	int done;              /* the whole text was read */
	struct textread_frame *frames;
	unsigned long nframes, frames_cap;
	struct textread_choice *choices;
	unsigned long nchoices, choices_cap;
	struct textread_undo *undos;
	unsigned long nundos, undos_cap;
	struct textread_seen *seen;   /* the completions since the latest choice points */
	unsigned long nseen, seen_cap;
	struct textread_seen *failed; /* a hash set of completions every way on from which failed */
	unsigned long nfailed, failed_cap;
	struct textread_memo *memo;   /* a hash set of values read, found again by step, position and flags */
	unsigned long nmemo, memo_cap;
	struct textread_frame frames0[16];
	struct textread_choice choices0[8];
	struct textread_undo undos0[8];
};

/* An alternative as the dispatch of a tagged reader sees it: its literal
 * (without leading white space; length 0 for none), whether that ends in a
 * letter or digit, so that it is never taken from the front of a longer
 * word, and the characters that may follow it after white space (a set of
 * 256 bits; NULL for any); `sole` where no later alternative of the
 * dispatch's list can stand where its literal does. */
struct textread_alt {
	const char *literal;
	unsigned int length;
	int word;
	const unsigned char *follow;
	int sole;
};

#define TEXTREAD_FRAME(r) (&(r)->frames[(r)->frame])
/* White space, letters and digits as in the C locale, whatever the locale. */
#define TEXTREAD_IS_SPACE(c) ((c) == ' ' || ((c) >= '\t' && (c) <= '\r'))
#define TEXTREAD_IS_WORD(c) \
	(((c) >= '0' && (c) <= '9') || ((c) >= 'a' && (c) <= 'z') || ((c) >= 'A' && (c) <= 'Z'))
#define TEXTREAD_SKIP(p) \
	do { \
		while (TEXTREAD_IS_SPACE(*(p))) \
			(p)++; \
	} while (0)
/* The absent tagged value: the word NULL. */
#define TEXTREAD_IS_NULL(p) \
	((p)[0] == 'N' && (p)[1] == 'U' && (p)[2] == 'L' && (p)[3] == 'L' && !TEXTREAD_IS_WORD((p)[4]))
#define TEXTREAD_IN_SET(set, c) (((set)[(unsigned char)(c) >> 3] >> ((unsigned char)(c) & 7)) & 1)
#define TEXTREAD_NOTE(furthest, p) \
	do { \
		if ((p) > *(furthest)) \
			*(furthest) = (p); \
	} while (0)

/* Reads the whole text from `first`, the step of the outermost value: NULL
 * when it read it (the value is in r->value), else the furthest position
 * where reading failed. */
const char *textread_run(struct textread *r, struct GC_context *cx, const char *text, textread_step first);
/* Reading failed at `pos`: go back to the latest choice point, or end. */
void textread_fail(struct textread *r, const char *pos);
void textread_backtrack(struct textread *r);
/* Reads a nested value at `pos` with `step`; `ret` goes on at `ret_state`
 * afterwards. `deeper` is 1 for a value inside this one, 0 for the same
 * value in parentheses. textread_push grows the frames when they are full. */
void textread_push(struct textread *r, const char *pos, textread_step step, textread_step ret, unsigned int ret_state,
		   unsigned int flags, unsigned int deeper);
/* After a call past r->limit: where the read has made as many frames and
 * choice points as the length of its text allows, it fails at the furthest
 * place it reached; where the value called was read before from the same
 * place as it can only be read, it completes at once. */
void textread_called(struct textread *r);
static inline void textread_call(struct textread *r, const char *pos, textread_step step, textread_step ret,
				 unsigned int ret_state, unsigned int flags, unsigned int deeper)
{
	struct textread_frame *f;

	if (r->nframes == r->frames_cap) {
		textread_push(r, pos, step, ret, ret_state, flags, deeper);
		return;
	}
	f = &r->frames[r->nframes];
	f->ret = ret;
	f->step = step;
	f->ret_state = ret_state;
	f->parent = r->frame;
	f->obj = NULL;
	f->from = pos;
	f->start = pos;
	f->parens = 0;
	f->born = r->clock;
	f->noted = 0;
	f->id = ++r->ids;
	f->choices = r->nchoices;
	f->flags = flags;
	f->depth = r->frames[r->frame].depth + deeper;
	f->height = 0;
	r->frame = r->nframes++;
	r->pos = pos;
	r->step = step;
	r->state = 0;
	if (r->ids > r->limit)
		textread_called(r);
}

/* The word NULL at `p` (after white space), at the place of a nested value
 * of frame `f` that can only read it as its absent value: the value read in
 * place, without a frame of its own. Not while a choice point stands: then
 * the value is completed by its own step, which checks whether the rest of
 * the text failed from there before. */
static inline int textread_absent(struct textread *r, const struct textread_frame *f, const char *p)
{
	if (r->nchoices != 0)
		return 0;
	TEXTREAD_SKIP(p);
	if (!TEXTREAD_IS_NULL(p) || f->depth + 1 >= TLV_DECODE_MAX_DEPTH)
		return 0;
	r->value = NULL;
	r->height = 1;
	r->pos = p + 4;
	return 1;
}

/* The current value is complete (value, height and pos are set): the frame
 * and those above it go, unless a choice point still needs them. */
int textread_failed_before(struct textread *r, const struct textread_frame *f);
/* Keeps the value completed by frame `f`, which no choice point can read in another way. */
void textread_keep(struct textread *r, const struct textread_frame *f);
static inline void textread_return(struct textread *r)
{
	unsigned long i = r->frame;
	unsigned long kept = r->nchoices != 0 ? r->choices[r->nchoices - 1].frames : 0;
	const struct textread_frame *f = &r->frames[i];

	if (r->nchoices != 0) {
		/* A choice point made inside the value may read it in another way
		 * when the rest of the text fails: going back there goes back into
		 * a value already returned. Otherwise the value is all that reading
		 * it from here can give, and a later read from here finds it: kept
		 * once the read has gone back (a value read before is read at most
		 * once more, and kept then). */
		if (r->nchoices > f->choices)
			r->choices[r->nchoices - 1].reentry = 1;
		else if (f->id > r->barrier && r->resumed != 0)
			textread_keep(r, f);
		if (textread_failed_before(r, f)) {
			textread_backtrack(r);
			return;
		}
	}
	r->step = f->ret;
	r->state = f->ret_state;
	r->from = f->from;
	r->frame = f->parent;
	r->nframes = i > kept ? i : kept;
}

/* A value nested deeper than TLV_DECODE_MAX_DEPTH begins at `pos`: the read
 * fails there, whatever other ways it might have taken. */
void textread_too_deep(struct textread *r, const char *pos);
/* Notes a choice point: on failure, `step` runs at `state` with r->next = `next`. */
void textread_choose(struct textread *r, textread_step step, unsigned int state, const char *pos, unsigned long next);
/* A resumed choice point stays with `next`, or is dropped. */
void textread_again(struct textread *r, unsigned long next);
void textread_drop(struct textread *r);
/* The current frame, copied first when a choice point needs it as it is. */
struct textread_frame *textread_copy_frame(struct textread *r);
#define textread_writable(r) \
	((r)->nchoices != 0 && (r)->frame < (r)->choices[(r)->nchoices - 1].frames ? textread_copy_frame(r) \
										    : TEXTREAD_FRAME(r))
/* Whether the reader `step` is already reading a value that begins at `p`
 * without having read anything of it: reading on would never end. */
int textread_left_recursion(struct textread *r, textread_step step, const char *p);
/* The first alternative of `list[from .. n-1]` whose literal stands at `p`,
 * or n; a literal that stands there before a letter or digit is noted as a
 * failure behind it. The list is the dispatch's for the character at `p`:
 * every literal in it begins with that character. */
static inline unsigned int textread_match(struct textread *r, const struct textread_alt *alts,
					  const unsigned short *list, unsigned int n, unsigned int from, const char *p)
{
	for (; from < n; from++) {
		const struct textread_alt *a = &alts[list[from]];
		const char *q = p;
		unsigned int i;
		for (i = a->length != 0; i < a->length && q[i] == a->literal[i]; i++)
			;
		if (i < a->length)
			continue;
		q += i;
		if (a->word && TEXTREAD_IS_WORD(*q)) {
			TEXTREAD_NOTE(&r->furthest, q); /* need at least one space between words */
			continue;
		}
		if (a->follow != NULL) {
			TEXTREAD_SKIP(q);
			if (!TEXTREAD_IN_SET(a->follow, *q))
				continue;
		}
		return from;
	}
	return n;
}
void textread_note_list(struct textread *r, struct textread_frame *f,
			void (*restore)(struct GC_context *, void *, void *, int), void *base, void *last, int count);

/* Before a list of frame `f` grows: a choice point made after the list keeps its end. */
#define TEXTREAD_KEEP_LIST(r, f, restore, base, last, count) \
	do { \
		if ((r)->nchoices != 0 && (f)->born < (r)->choices[(r)->nchoices - 1].clock && \
		    (f)->noted != (r)->choices[(r)->nchoices - 1].clock) \
			textread_note_list((r), (f), (restore), (base), (last), (count)); \
	} while (0)

/* Whether the latest choice point was made by `step` at `state` in frame
 * `f` (or the frame it was copied from), where its value begins. */
static inline int textread_choice_at(const struct textread *r, const struct textread_frame *f, textread_step step,
				     unsigned int state)
{
	const struct textread_choice *c = &r->choices[r->nchoices - 1];
	return c->step == step && c->state == state && c->pos == f->start && r->frames[c->frame].id == f->id;
}
/* Whether `literal` (of `length` bytes) stands at `p` after white space. */
static inline int textread_follows(const char *p, const char *literal, unsigned int length)
{
	unsigned int i;

	TEXTREAD_SKIP(p);
	for (i = 0; i < length && p[i] == literal[i]; i++)
		;
	return i == length;
}
