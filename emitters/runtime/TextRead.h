/*
 * The text readers (<Type>_read).
 *
 * How a text is read
 *
 * The compiler works out, from the definitions, an LR(1) automaton of the
 * texts that `show` prints (each tagged type a nonterminal with one
 * production per alternative: its literal, then each field followed by its
 * postfix, and the word NULL for an absent value; a list "[", its elements
 * and "]"; integers and strings are tokens of their own, converted by the
 * build function for their field's type), with one more form that a
 * hand-written text may use: a list without its brackets, except where it
 * would end an element of a list. Each state has one action per terminal
 * it accepts, decided at compile time:
 *   - an action that a printed text may need wins over one that only the
 *     hand-written forms need, so a printed text is read exactly as the
 *     automaton of the printed texts alone reads it;
 *   - where the printed texts themselves leave two actions (the compiler
 *     warns of such a type), shifting wins, then the earlier production;
 *   - among the hand-written forms' actions, a value read from no text
 *     comes last (it ends a list without brackets instead).
 * Its states are those of LR(1), each kernel once per set of lookaheads:
 * lookaheads that an LALR merge brings into a state travel on into the
 * states after it, where they may make a conflict that neither state had.
 *
 * The reader (textread_lr) runs that automaton from the type's start
 * state: a loop, no recursion, with its stack of (state, value) entries on
 * the heap, kept per context (GC_reader_slot) and reused from read to read,
 * so a read takes a fixed amount of C stack whatever its text, and many
 * small reads make no system call for it. Each token is scanned once and
 * each reduction builds one value at once (the type's build function: the
 * constructor of the alternative with the values on the stack, integers
 * converted and checked for their field's range, strings made; a list is
 * made empty and appended to element by element), so a read takes time and
 * memory linear in its text and allocates the value it gives and nothing
 * else. textread_work tells the tokens and reductions of a context's
 * latest read.
 *
 * The scanner is told which state it scans for: it takes only the
 * terminals that state acts on. First those a printed text may need: the
 * longest literal (one that ends in a letter or digit not before another
 * letter or digit), the word NULL, an integer, a string; a literal before a
 * number or string of the same length. Then, where none stands, those of
 * the hand-written forms the same way. White space goes before every
 * token and after the value.
 *
 * Parentheses. Any value but a list may stand in any number of pairs of
 * parentheses. They are not in the automaton: where the scanner finds no
 * terminal the state acts on and a "(" stands, the "(" opens a
 * parenthesis, and the read goes on in the same state with the next token;
 * the parenthesis holds the value whose first token comes next, and its
 * height is the stack's below that token. A ")" found so closes the latest
 * open parenthesis, and the read goes on with the next token as lookahead:
 * the parenthesis is right once the reductions leave exactly one entry
 * above its height, a value that is not a list (an integer, a string,
 * NULL, a tagged value); the read fails at the ")" where a token is shifted
 * before that, where a reduction takes that entry together with the ones
 * below, and where the text ends first, and at the token read where a
 * reduction takes a value out of a parenthesis still open (it holds more
 * than one value, or part of one). Open parentheses and closed ones whose
 * value is not yet complete are stacks of their own, kept with the reader's
 * stack: no recursion and no limit but memory. They add no depth to the
 * value, and since the text without them is what the automaton decides, a
 * printed text reads exactly as it would without this.
 *   What this does not read: where the state acts on a literal that
 * stands at "(" (or at ")"), the character is that literal, never a
 * parenthesis. So for  Pq ::= "(" Pq "," Pq ")" | "q" ;  the text (q)
 * fails at the ")" (offset 2), as ((q)) fails at offset 3: "(" is Pq's
 * literal wherever a Pq may begin. And a value directly before a postfix
 * ")" cannot stand in parentheses: in  "rect" int32 "," int32 ")"  the
 * text rect 3,(4)) takes the first ")" as the postfix and fails at the
 * second. Parentheses do not regroup the text of a type that the
 * compiler warns of: they must agree with the way its automaton decides.
 *
 * A read fails at the first token the automaton cannot act on (or after a
 * literal or number that runs into a letter or digit), at a number out of
 * its field's range, at a value nested deeper than TLV_DECODE_MAX_DEPTH
 * (parentheses add no depth), at a parenthesis that does not hold one
 * value, or, without memory for its stacks, where it got to; the target
 * then holds NULL.
 *
 * Definitions whose automaton the compiler does not build (it gives up past
 * the text check's budget: definitions whose types begin with one another
 * in long chains, of which it warns, and larger grammars whose LR(1)
 * states outgrow it) are read by the backtracking machine below instead.
 */
/*
 * The backtracking machine, for definitions without an automaton. A read keeps the values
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
/*
 * What a step keeps
 *
 * The reader of a tagged or list type is a step, void <T>_read_step(struct
 * textread *r), which the loop of textread_run runs with r->frame the frame
 * of the value being read and r->state the place where it goes on. The
 * machine relies on the rules below; breaking most of them shows only when
 * the read goes back, as a wrong value or a failure far from the step.
 *
 * States. State 0 is the start: textread_call gives it to every frame, and
 * the step reads from r->pos, where it was called, before white space.
 * Every other state is one place where the step goes on, after a nested
 * value or at a choice point of its own, and each place has a number of its
 * own, the same in every read; the step begins with a switch from the state
 * to the place. A tagged step numbers them so: 1 the next alternative where
 * the value begins, 2 after a value in parentheses, where some literal
 * begins with "(" and the parenthesis is one more alternative, 3 the next
 * left-recursive alternative that extends a complete value, from 4 on after
 * each nested field, in the order of the alternatives and their fields; a
 * list's step: 1 after an element.
 *
 * Leaving. A step leaves in one of four ways, and returns at once after
 * it, touching neither r nor its frame again:
 *   textread_call(r, p, callee, self, state, flags, deeper): reads the
 *     nested value next; the step runs again at `state` once it is
 *     complete. The call may complete it at once (from the memo) or end the
 *     read (past the work allowed).
 *   textread_return(r), with r->value, r->height and r->pos set: the value
 *     is complete, and the enclosing step goes on at the state it called
 *     with, or, where the failed set shows that this cannot lead anywhere,
 *     the read goes back instead.
 *   textread_fail(r, pos): notes pos as a failure and goes back to the
 *     latest choice point, or ends the read where none stands;
 *     textread_backtrack(r) where the failure is noted already (the
 *     integer and string readers note their own).
 *   textread_too_deep(r, p): the read fails, whatever ways are left.
 * Locals do not live from one run to the next: what the step needs at a
 * later state is in its frame (obj, start, parens, height, flags) or is the
 * state itself. A pointer into the frames holds until textread_call or
 * textread_writable, which may move them.
 *
 * The value. Before textread_return the step sets r->value (the object
 * read, NULL for the word NULL), r->pos (after the value and the
 * parentheses closed around it) and r->height (1 for NULL, else 1 + the
 * greatest height of the values in it, which the step keeps in f->height).
 * At the state it called with, the enclosing step finds them as set, and
 * r->from, where the value was called.
 *
 * Reading nothing. A value called as a list element (TEXTREAD_ELEMENT)
 * where no element begins, and no parenthesis was opened, completes with
 * NULL of height 0 at f->from, exactly where it was called: the list sees
 * r->pos == r->from and ends there. Any value that completes where it was
 * called reads nothing so; a list that read on after it would read the same
 * nothing without end.
 *
 * Shared frames. A choice point keeps the frames below r->nframes as they
 * were when it was made, in place: going back gives them again. A frame is
 * its step's own from its call until a choice point stands that was made
 * while it was there (by the step, or inside a nested value that returned
 * since); from then on the step writes a field that a way back reads only
 * through f = textread_writable(r), which copies the frame to the top first
 * (the copy keeps the frame's id). A field that every way from the choice
 * point writes again before reading it, such as f->obj of a tagged step
 * after its choice of alternative, is written in place; so is f->noted,
 * which the clock makes stale when the read goes back.
 *
 * Lists. Going back does not put a list back by itself: the elements
 * appended since would stay. Before a list grows, TEXTREAD_KEEP_LIST(r, f,
 * restore, head, last chunk, its count) notes where it ends, where a choice
 * point made since the list was begun stands (once per choice point); going
 * back puts the list back with `restore`, its <T>_read_restore. A field of
 * an object needs nothing of the kind: every way that reaches it writes it
 * again.
 *
 * Choice points. textread_choose(r, step, state, pos, next) notes another
 * way: when the read goes back there, `step` runs at `state` in the frame
 * as it was, with r->pos = pos, r->value and r->height as they were, and
 * r->next = next. The choice point still stands then: before the step
 * calls, chooses or leaves, it takes it again for the next way
 * (textread_again) or drops it (textread_drop); left as it is, the read
 * would come back to it with the same `next` without end. A tagged step's
 * choice of alternative is made at f->start, where its value begins
 * (textread_choice_at finds it so). Without memory, or past the work
 * allowed, textread_choose ends the going back instead: the step goes on as
 * if it had made it, and the read completes on the way it took, or fails.
 *
 * The failed set. While a choice point stands, textread_return notes each
 * completion by the enclosing frame's id, the state it goes on at (and
 * whether nothing was read) and the position; when the read goes back
 * behind the completion, every way on from it has failed, and a later
 * completion at the same place fails at once. So what a step does from a
 * state after a nested value may depend on the value it reads (its frame's
 * id), the state, the position and whether nothing was read, and not on the
 * value returned or on how it was read.
 *
 * Absent values in place. For a field that can only read the word NULL,
 * textread_absent reads it without a frame, and the step goes on at the
 * field's state as after a call (with r->from as it was: such a state does
 * not read it). It does so only while no choice point stands: the value
 * then completes without the failed set, which nothing can need.
 *
 * The memo and the work allowed. A read does at most
 * TEXTREAD_WORK_PER_BYTE units of work per byte of its text: frames, choice
 * points, completions while a choice point stands (a value completes again
 * each time the read goes back into it) and bytes of strings read (a step
 * counts them with textread_spend: each way makes its strings anew), so
 * that what abandoned ways allocate stays in proportion to the text too;
 * textread_call, textread_choose and textread_spend end the going back
 * past them. Once the read has
 * gone back, a value completed while choice points stand, none of them
 * made inside it, is kept in the memo by its step, where it was called and
 * the flags of its call (TEXTREAD_TAIL, TEXTREAD_ELEMENT); from then on
 * each call looks there first and completes at once with what it finds, so
 * a value is read at most twice and a read's work stays in proportion to
 * its text. So what a step reads may depend only on its step, where it was
 * called and those flags (TEXTREAD_BRACKETED, which a list sets itself, is
 * not one of them). A value that may read otherwise must not be kept: a
 * step that looks at the frames around it (textread_left_recursion) raises
 * r->barrier to the frames made so far, none of which is kept then. A kept
 * value that might pass the limit of nesting where it is called now is
 * read again, and fails as it must.
 *
 * Nesting. A step checks f->depth against TLV_DECODE_MAX_DEPTH before it
 * makes an object or reads NULL, and f->depth + the height of a value it
 * extends; `deeper` is 1 for a value inside the one being read, 0 for the
 * same value in parentheses.
 */
/*
 * A step as kelvarn writes it
 *
 * The step of  Path ::= "end" | "go" uint8 {n} Path {rest} ;  with its own
 * comments left out. Its tables, beside it, list the alternatives as the
 * dispatch sees them ({"end", 3, 1, NULL, 1}: the literal, its length, it
 * ends in a letter, no set of what may follow, no other alternative may
 * stand where it does) and give the alternatives that may begin with a
 * character (Path_read_candidates).
 *	void Path_read_step(struct textread *r)
 *	{
 *		struct GC_context *cx = r->cx;
 *		struct textread_frame *f = TEXTREAD_FRAME(r);
 *		const char *p = r->pos;
 *		union Path *obj = NULL;
 *		const unsigned short *list;
 *		unsigned int n, k;
 *		unsigned long parens;
 *
 * Locals are good for one run: each run takes the frame and the position
 * again, and goes to the place of its state.
 *		switch (r->state) {
 *		case 1:
 *			goto retry;
 *		case 4:
 *			goto after_1_2;
 *		default:
 *			break;
 *		}
 *
 * State 0: the frame is the step's own. The parentheses before the value
 * are counted in it, and closed after the value.
 *		TEXTREAD_SKIP(p);
 *		while (*p == '(') {
 *			f->parens++;
 *			p++;
 *			TEXTREAD_SKIP(p);
 *		}
 *		f->start = p;
 *
 * The word NULL: a complete value of height 1.
 *		if (TEXTREAD_IS_NULL(p)) {
 *			if (f->depth >= TLV_DECODE_MAX_DEPTH) {
 *				textread_too_deep(r, p);
 *				return;
 *			}
 *			r->value = NULL;
 *			r->height = 1;
 *			p += 4;
 *			goto done;
 *		}
 *
 * The first alternative whose literal stands here. Where none does, the
 * value reads nothing as a list element, and else fails where it was
 * called.
 *		n = Path_read_candidates(p, &list);
 *		k = textread_match(r, Path_read_alternatives, list, n, 0, p);
 *		if (k == n) {
 *			if ((f->flags & TEXTREAD_ELEMENT) != 0 && f->parens == 0) {
 *				r->value = NULL;
 *				r->height = 0;
 *				r->pos = f->from;
 *				textread_return(r);
 *				return;
 *			}
 *			textread_fail(r, f->from);
 *			return;
 *		}
 *		if (f->depth >= TLV_DECODE_MAX_DEPTH) {
 *			textread_too_deep(r, p);
 *			return;
 *		}
 *
 * Where a later alternative may also stand here, a choice point at state
 * 1 keeps it, made at f->start; r->next is where the next try begins.
 * Here neither literal begins the other: no choice point is made.
 *		if (!Path_read_alternatives[list[k]].sole && textread_match(r, Path_read_alternatives, list, n, k + 1, p) < n) {
 *			textread_choose(r, Path_read_step, 1, p, k + 1);
 *		}
 *		goto alternative;
 *
 * State 1, gone back to the choice point: the next alternative. The
 * choice point is taken again or dropped before anything else.
 *		retry:
 *		n = Path_read_candidates(p, &list);
 *		k = textread_match(r, Path_read_alternatives, list, n, (unsigned int)r->next, p);
 *		if (k == n) {
 *			textread_drop(r);
 *			textread_backtrack(r);
 *			return;
 *		}
 *		if (textread_match(r, Path_read_alternatives, list, n, k + 1, p) < n) {
 *			textread_again(r, k + 1);
 *		} else {
 *			textread_drop(r);
 *		}
 *		alternative:
 *		switch (list[k]) {
 *		case 0:
 *			goto alternative_0;
 *		case 1:
 *			goto alternative_1;
 *		default:
 *			break;
 *		}
 *		textread_fail(r, p);
 *		return;
 *
 * The object goes into the frame, in place: every way from the choice
 * point sets it before it is read.
 *		alternative_0:
 *		obj = Path_new_end(cx);
 *		f->obj = obj;
 *		p += 3;
 *		goto complete;
 *		alternative_1:
 *		obj = Path_new_go(cx);
 *		f->obj = obj;
 *		p += 2;
 *
 * An integer is read in place; its reader notes where it failed.
 *		p = uint8_read_at(cx, p, &obj->m2.n, &r->furthest);
 *		if (p == NULL) {
 *			textread_backtrack(r);
 *			return;
 *		}
 *
 * A Path may be NULL: read in place while no choice point stands, then
 * on at the field's state as after a call. Else the call: the nested
 * Path ends this value, so it ends a list element where this one does
 * (TEXTREAD_TAIL); the step returns at once.
 *		if (textread_absent(r, f, p)) {
 *			goto after_1_2;
 *		}
 *		textread_call(r, p, Path_read_step, Path_read_step, 4, f->flags & TEXTREAD_TAIL, 1);
 *		return;
 *
 * State 4, after the field rest: the object from the frame, the value
 * into it. The frame may be shared with a choice point made inside the
 * field: its height is written on a copy.
 *		after_1_2:
 *		obj = f->obj;
 *		obj->m2.rest = r->value;
 *		if (r->height > f->height) {
 *			f = textread_writable(r);
 *			f->height = r->height;
 *		}
 *		p = r->pos;
 *		goto complete;
 *
 * The value, its height and, after the parentheses, its position, then
 * the return.
 *		complete:
 *		r->value = obj;
 *		r->height = f->height + 1;
 *		done:
 *		for (parens = f->parens; parens != 0; parens--) {
 *			TEXTREAD_SKIP(p);
 *			if (*p != ')') {
 *				textread_fail(r, p);
 *				return;
 *			}
 *			p++;
 *		}
 *		r->pos = p;
 *		textread_return(r);
 *	}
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
	unsigned long ids;     /* counts the frames made: with the choice points and `spent`, the read's work */
	unsigned long spent;   /* counts the values completed while a choice point stood and the bytes of strings read */
	unsigned long budget;  /* the work the read may do, in proportion to the text's length */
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
/* The same, quicker where one blank stands between tokens. */
#define TEXTREAD_SKIP_BLANK(p) \
	do { \
		(p) += *(p) == ' '; \
		if (TEXTREAD_IS_SPACE(*(p))) \
			TEXTREAD_SKIP(p); \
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
/* Past the work allowed: the read goes back no more (see textread_spend). */
void textread_stop_going_back(struct textread *r, const char *pos);
/* Counts `amount` more work, what a step or a completion did beside
 * the frames and choice points: past the work allowed, the read ends its
 * going back and goes on the way it took, as past a choice point. */
static inline void textread_spend(struct textread *r, unsigned long amount)
{
	r->spent += amount;
	if (r->spent + r->ids + r->made > r->budget)
		textread_stop_going_back(r, r->pos);
}
static inline void textread_return(struct textread *r)
{
	unsigned long i = r->frame, kept;
	const struct textread_frame *f = &r->frames[i];

	/* A value completes again each time the read goes back into it: the
	 * completions while a choice point stands count as work. */
	if (r->nchoices != 0)
		textread_spend(r, 1);
	kept = r->nchoices != 0 ? r->choices[r->nchoices - 1].frames : 0;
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

/* ---- The automaton's reader ---- */

/* Terminals: the end of the text, an integer, a string; from
 * TEXTREAD_LITERALS on, the literals. */
#define TEXTREAD_END 0u
#define TEXTREAD_INT 1u
#define TEXTREAD_STRING 2u
#define TEXTREAD_LITERALS 3u

/* A symbol on the stack: where its text begins (for an integer or a
 * string, its token), where the value nested deepest in it begins, its
 * value and its height (0 for an integer or a string, 1 for NULL, else
 * 1 + the greatest height of the values in it); `bare` where the value
 * ends with a list without brackets, where that list begins (a list
 * element may not). For an integer, `number` is its magnitude, converted
 * as the token was scanned, or TEXTREAD_BIG where it has more digits than
 * a magnitude of 64 bits always holds; for a string, the length of its
 * characters between the quotes, or TEXTREAD_BIG where it holds an escape
 * (the build function converts those from the text). */
struct textread_item {
	const char *at;
	const char *deepest;
	void *value;
	const char *bare;
	unsigned long long number;
	unsigned int state;
	unsigned int height;
};
#define TEXTREAD_BIG (~0ull)
/* The value of the integer token `it`, whose magnitude is known and within
 * its type's limit for its sign: negative after a minus sign (the least
 * value's magnitude has no positive counterpart: one less is negated). */
static inline long long textread_signed(const struct textread_item *it)
{
	return *it->at == '-' && it->number != 0 ? -1 - (long long)(it->number - 1) : (long long)it->number;
}
/* Whether the magnitude of the integer token `it` is within the limit for
 * its sign. */
static inline int textread_in_range(const struct textread_item *it, unsigned long long negative_limit,
				    unsigned long long positive_limit)
{
	return it->number <= (*it->at == '-' ? negative_limit : positive_limit);
}

/* Makes the value of a production from its symbols `items` (alternative
 * `alt` of a tagged type; for a list, 0 a new list, 1 the list items[0]
 * with items[1] appended): 1, or 0 with the failure's place in *failed. */
typedef int (*textread_build)(struct GC_context *cx, unsigned int alt, struct textread_item *items, void **value,
			      const char **failed);

/* What a reduction makes. */
#define TEXTREAD_BUILD 0u  /* a value by `build`: an alternative, a new list */
#define TEXTREAD_ABSENT 1u /* NULL */
#define TEXTREAD_PASS 2u   /* the value of the symbol `alt`: parentheses, brackets, a token */
#define TEXTREAD_ACCEPT 3u /* the whole text */
#define TEXTREAD_APPEND 4u /* an element appended to a list by `build` */

struct textread_production {
	textread_build build;
	unsigned int lhs, length, kind, alt;
};
/* The actions of the states, rows packed into one array by displacement:
 * the entry of state s for terminal t is entries[s.base + t] where its
 * check is s.row (states that act alike share a row) times 2, plus 1 where
 * only the hand-written forms need the action; `act` is a state to shift
 * to (>= 0) or the production -1 - act to reduce by. Likewise the state
 * after a reduction to nonterminal n is gotos[s.gotos + n]. */
struct textread_entry {
	unsigned int check;
	int act;
};
/* `reduce` < 0: the state's one action, a reduction, taken before the
 * next token is scanned (the next state scans it); `otherwise` < 0: the
 * reduction taken where the state has no action for the next token.
 * `flags`: TEXTREAD_VALUE where the state is reached by a value that
 * parentheses may stand around (an integer, a string, NULL, a tagged
 * value; not a list, not a literal); TEXTREAD_APPEND_TOKEN where its one
 * reduction appends the integer or string just shifted to the list below
 * it: the reader appends it as it scans it, the list staying on top in the
 * state it was; TEXTREAD_APPEND_INTS where the state shifts an integer of
 * the printed texts to such a state: the elements of a list of integers. */
struct textread_state {
	unsigned int base, row, gotos;
	int reduce, otherwise, flags;
};
#define TEXTREAD_VALUE 1
#define TEXTREAD_APPEND_TOKEN 2
#define TEXTREAD_APPEND_INTS 4
/* The literals as one trie whose chains of nodes without a literal of
 * their own are joined: a node holds `length` characters `text`, the first
 * `c`. Node 0 stands for none; trie_root[c] is the node whose text begins
 * with c, a node's children are its `child` and their siblings; `term` is
 * the literal that ends at the node (0, the end of the text, if none),
 * `word` where it ends in a letter or digit and is never taken from the
 * front of a longer word. */
struct textread_node {
	const char *text;
	unsigned int length, term, child, sibling;
	unsigned char c, word;
};
struct textread_tables {
	const struct textread_state *states;
	const struct textread_entry *entries;
	const unsigned int *gotos;
	const struct textread_production *productions;
	const struct textread_node *trie;
	const unsigned int *trie_root;
	unsigned int nonterminals;
};

/* The library's automaton, where its definitions have one. */
extern const struct textread_tables textread_tables;
/* Reads the whole text as the value of the type whose start state is
 * `start`: NULL with the value in *value, else the place where reading
 * failed, with NULL in *value. */
const char *textread_lr(struct GC_context *cx, const struct textread_tables *t, unsigned int start, const char *text,
			void **value);
/* The tokens and reductions (with the backtracking machine, its units of
 * work) of the latest read made with `cx`. */
unsigned long long textread_work(struct GC_context *cx);
