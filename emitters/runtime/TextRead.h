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
 * latest read. Where no parenthesis is open, the states that the library
 * codes directly (TEXTREAD_DIRECT, in a library of a small automaton: a
 * state's one reduction; the shift of each token it tries first, a test of
 * its first character and a jump to the code that reads the token and
 * shifts it) read on from the state on top, the others scanning as below,
 * until what only textread_lr takes.
 *
 * The scanner is told which state it scans for: it takes only the
 * terminals that state acts on. First those a printed text may need: the
 * longest literal (one that ends in a letter or digit not before another
 * letter or digit), the word NULL, an integer, a string; a literal before a
 * number or string of the same length. Then, where none stands, those of
 * the hand-written forms the same way. The literals compared are the
 * state's own that begin with the text's character, the longest first
 * (the shorter ones only where the longer does not stand), each a few
 * characters at a time where the text holds as many before its end (its
 * length is taken once, at the start of the read). A state that
 * expects one token above the others (`quick`: its one literal of the
 * printed texts, an integer, a string) tests that one first, where the
 * whole scan would find the same. White space goes before every token
 * and after the value.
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
 * states outgrow it) are read by the backtracking machine instead, whose
 * text (TextBacktrack.[ch]) a library holds only where one of its types
 * reads with it.
 */
#include <stddef.h>

/* White space, letters and digits as in the C locale, whatever the locale. */
#define TEXTREAD_IS_SPACE(c) ((c) == ' ' || ((c) >= '\t' && (c) <= '\r'))
#define TEXTREAD_IS_WORD(c) \
	(((c) >= '0' && (c) <= '9') || ((c) >= 'a' && (c) <= 'z') || ((c) >= 'A' && (c) <= 'Z'))
#define TEXTREAD_SKIP(p) \
	do { \
		while (TEXTREAD_IS_SPACE(*(p))) \
			(p)++; \
	} while (0)
/* The same, quicker where one blank stands between tokens (white space
 * is all below "!"). */
#define TEXTREAD_SKIP_BLANK(p) \
	do { \
		(p) += *(p) == ' '; \
		if ((unsigned char)*(p) <= ' ' && TEXTREAD_IS_SPACE(*(p))) \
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

/* The machines allocate with malloc, realloc and calloc; compiled with
 * TEXTREAD_TEST_ALLOCATION, with textread_test_malloc, _realloc and
 * _calloc, which the program provides (a test fails them in turn). */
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
/* Notes the work of the latest read made with `cx`, which textread_work tells. */
void textread_note_work(struct GC_context *cx, unsigned long long work);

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
 * 1 + the greatest height of the values in it; the deepest place and the
 * height are kept only where TLV_DECODE_MAX_DEPTH sets a limit that a
 * value may reach); `bare` where the value
 * ends with a list without brackets, where that list begins (a list
 * element may not). For an integer, `number` is its magnitude, converted
 * as the token was scanned, or TEXTREAD_BIG where it has more digits than
 * a magnitude of 64 bits always holds; for a string, the length of its
 * characters between the quotes, or TEXTREAD_BIG where it holds an escape
 * (the build function converts those from the text). A token's value is
 * NULL (the word NULL stands for an absent value), its deepest place is
 * not set: nothing reads it. */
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

/* Converts the integer token `it`, whose magnitude is TEXTREAD_BIG, by
 * its text: its magnitude into it->number and 1, or 0 where it takes more
 * than 64 bits (out of range for every type). */
int textread_big_number(struct textread_item *it);
/* The string of the string token at `at` (its opening quote; the string is
 * closed) whose `number` is the length of its characters, or TEXTREAD_BIG
 * where it may hold escapes (C escapes: \a \b \t \n \v \f \r, up to three
 * octal digits, a backslash before any other character stands for that
 * character). */
struct QLstring *textread_string(struct GC_context *cx, const char *at, unsigned long long number);

/* Makes the value of a production from its symbols `items` (alternative
 * `alt` of a tagged type; for a list, 0 a new list, 1 the list items[0]
 * with items[1] appended): 1, or 0 with the failure's place in *failed. */
typedef int (*textread_build)(struct GC_context *cx, unsigned int alt, struct textread_item *items, void **value,
			      const char **failed);

/* What a reduction makes. */
#define TEXTREAD_BUILD 0u  /* a value by `build`: an alternative, a new list */
#define TEXTREAD_ABSENT 1u /* NULL */
#define TEXTREAD_PASS 2u   /* the value of the symbol `alt`: parentheses, brackets, a token */
#define TEXTREAD_ACCEPT 3u /* the whole text, a value of the type whose start state is `alt` */
#define TEXTREAD_APPEND 4u /* an element appended to a list by `build` */
/* `tokens`: 1 where every symbol of the production is a token (or it has
 * none): nothing is nested in what it makes. */

struct textread_production {
	textread_build build;
	unsigned int lhs, length, kind, alt, tokens;
};
/* The actions of the states, rows packed into one array by displacement:
 * the entry of state s for terminal t is entries[s.base + t] where its
 * check is s.row (states that act alike share a row) times 4, plus
 * TEXTREAD_HAND where only the hand-written forms need the action, plus
 * TEXTREAD_APPEND_TOKEN where it shifts to a state whose one reduction
 * appends the integer or string just shifted to the list below it (the
 * reader appends it as it scans it, the list staying on top in the state
 * it was); `act` is a state to shift to (>= 0) or the production -1 - act
 * to reduce by. Likewise the state after a reduction to nonterminal n is
 * gotos[s.gotos + n]. */
struct textread_entry {
	unsigned int check;
	int act;
};
/* `reduce` < 0: the state's one action, a reduction, taken before the
 * next token is scanned (the next state scans it); `otherwise` < 0: the
 * reduction taken where the state has no action for the next token.
 * `flags`: TEXTREAD_VALUE where the state is reached by a value that
 * parentheses may stand around (an integer, a string, NULL, a tagged
 * value; not a list, not a literal); TEXTREAD_APPEND_INTS where the state
 * shifts an integer of the printed texts to a state whose one reduction
 * appends it to a list: the elements of a list of integers;
 * TEXTREAD_DIRECT where the library codes the state directly; `lits`:
 * where its row of the literals' lists begins (below). */
struct textread_state {
	unsigned int base, row, gotos;
	int reduce, otherwise, flags;
	unsigned int quick, lits;
};
/* `quick`: an integer, a string, from bit 3 on a literal (a word:
 * TEXTREAD_QUICK_WORD) that the scanner tries first, where no literal that
 * the state acts on makes the whole scan find another token there. */
#define TEXTREAD_QUICK_INT 1u
#define TEXTREAD_QUICK_STRING 2u
#define TEXTREAD_QUICK_WORD 4u
#define TEXTREAD_VALUE 1
#define TEXTREAD_APPEND_INTS 4
#define TEXTREAD_DIRECT 8
#define TEXTREAD_HAND 1u
#define TEXTREAD_APPEND_TOKEN 2u
/* The literals that the scanner compares, by the state and the first
 * character: columns[c] is the column of character c (0 where no literal
 * begins with it), and a state's literals that begin with c are the
 * candidates from candidates[firsts[s.lits + columns[c]]] on to one whose
 * `term` is 0, the longest first; `word` where the literal ends in a
 * letter or digit and is never taken from the front of a longer word,
 * `more` where a shorter literal of the list that is a word begins it. */
struct textread_candidate {
	unsigned int term, length;
	unsigned char word, more;
};
struct textread_kept;
struct textread_coded_run;
struct textread_tables {
	const struct textread_state *states;
	const struct textread_entry *entries;
	const unsigned int *gotos;
	const struct textread_production *productions;
	const unsigned int *columns;
	const unsigned int *firsts;
	const struct textread_candidate *candidates;
	const char *const *literals; /* the text of literal TEXTREAD_LITERALS + i */
	unsigned int nonterminals;
	int (*direct)(struct GC_context *cx, const struct textread_tables *t, struct textread_kept *k,
		      struct textread_coded_run *r, void **value); /* the coded states, or NULL */
	/* the reader that runs them, or NULL */
	const char *(*coded)(struct GC_context *cx, const struct textread_tables *t, unsigned int start,
			     const char *text, void **value);
};

/* The library's automaton, where its definitions have one. */
extern const struct textread_tables textread_tables;
/* Reads the whole text as the value of the type whose start state is
 * `start`: NULL with the value in *value, else the place where reading
 * failed, with NULL in *value. With TEXTREAD_TABLED in `start`, by the
 * table driver alone, even where the library codes states: a list of
 * integers reads in the table driver's loop from its first element, and
 * a short one would pay for entering the coded states and leaving them. */
#define TEXTREAD_TABLED 0x80000000u
const char *textread_lr(struct GC_context *cx, const struct textread_tables *t, unsigned int start, const char *text,
			void **value);
/* The tokens and reductions (with the backtracking machine, its units of
 * work) of the latest read made with `cx`. */
unsigned long long textread_work(struct GC_context *cx);
