/*
 * The walk runtime: what the methods that walk a value (show, tlvencode,
 * the TLV decoders, isequal) share, in the library's own header 00Library.h,
 * which only the library's files include; its functions are in 00PrimInt.c.
 *
 * A method of a type whose values may nest deep has one function per type,
 * its step (<Type>_<method>_step), which handles one object (a record, or a
 * pair of objects for isequal) in a frame of the walk: frames lie one above
 * the other, a frame for every object the walk is inside of, in an array
 * that starts in the walk itself, on the C stack of the call, so a shallow
 * value allocates nothing, and moves to an array on the heap once the value
 * nests deeper: the array that the context keeps from walk to walk
 * (GC_walk_slot), doubled (GC_walk_grow) where it is too small, so that
 * deep walks one after another allocate nothing either. GC_walk_run calls
 * the first step at once; a step handles a nested object through
 * GC_walk_call, which, while fewer than GC_WALK_DIRECT_DEPTH steps run in
 * the C stack, calls the nested step with the object as arguments (the
 * fast way for the common shallow value, which writes no frame); at that
 * depth it writes the object into the frame
 * above and leaves it to the walk's loop (GC_walk_hand), answering
 * GC_WALK_LATER, and every step running then keeps in its frame its objects
 * and where it goes on (`at`) and answers GC_WALK_LATER in turn; a step
 * whose last nested object leaves it nothing to do (GC_walk_last) keeps no
 * step, and its frame is passed over. The loop (GC_walk_run, then
 * GC_walk_loop) runs the top frame's step; when a step is done, its frame
 * goes and the step of the frame below is called again, from its `at`,
 * with what the one done answered in the walk's `result`. So the C stack
 * that a method takes does not grow with the nesting of the value, and
 * every method walks the same way: only its steps are its own.
 *
 * A step answers 0 when the walk ends there (a refused record, values that
 * differ), GC_WALK_LATER as above, and otherwise that it is done: the byte
 * count of its record (the TLV codec, 4 or more), the string's new last
 * chunk (show, whose step gets the last chunk as `other`) or GC_WALK_DONE.
 *
 * Only a walk that reaches the loop can be one that never ends, so the loop
 * alone tells the guard below of the objects on the walk's path, each once
 * (the frames it runs from their start and those that steps kept), and of
 * leaving them; a shallow walk pays nothing for it. A value that holds
 * itself is reported as "<function>: the value holds itself"
 * (GC_walk_holds_itself) and memory that runs out for the frames as
 * "<function>: out of memory", both through GC_stop, which writes the
 * message without allocating and aborts.
 */
#include <stddef.h>
struct GC_context;
/*
 * The walk guard. A value that holds itself makes a walk that never ends,
 * which comes back into an object on its path after a fixed number of
 * objects. The guard watches one object of the path at a time (`held`):
 * the one entered when the count of objects walked first passes
 * GC_WALK_FIRST_LIMIT and again each time it has doubled, and whenever the
 * watched one is left, the next one entered.
 * GC_WALK_ENTER answers 1 when the walk comes back into the watched object:
 * such a value is found after a number of objects proportional to the walk
 * up to it and one turn of it, whatever else the context holds; the guard
 * allocates nothing and costs one count and two comparisons per object
 * entered, one comparison per object left. The count is of every object
 * walked, not only of those on the path: the walk's loop adds the objects
 * that steps called directly walked (GC_walk_loop), so that a turn whose
 * path is short but which walks many objects (a list whose last element
 * holds the list) counts as long as it is.
 */
struct GC_walk {
        size_t visits;          /* the objects entered */
        size_t limit;           /* past this many, GC_walk_check looks */
        size_t mark;            /* the next count at which the watch moves on */
        const void *held;       /* the object on the path being watched, or NULL */
};
#define GC_WALK_FIRST_LIMIT ((size_t)1 << 16)
int   GC_walk_check(struct GC_walk *w, const void *obj);
/* A walk begins in every call of a method that walks a value, shallow or
 * deep, so this is here to be inlined. */
static inline void
GC_walk_init(struct GC_walk *w, struct GC_context *cx)
{
        (void)cx;
        w->visits = 0;
        w->limit = GC_WALK_FIRST_LIMIT;
        w->mark = GC_WALK_FIRST_LIMIT;
        w->held = NULL;
}
/* Before walking into `obj` (not NULL): 1 when the walk is inside it already. */
#define GC_WALK_ENTER(w, obj) \
    (++(w)->visits > (w)->limit ? GC_walk_check((w), (obj)) : (const void *)(obj) == (w)->held)
/* After leaving `obj`: a watched object that is left is watched no more,
 * and the next object entered is watched instead. */
#define GC_WALK_LEAVE(w, obj) \
    do { \
        if ((const void *)(obj) == (w)->held) { \
            (w)->held = NULL; \
            (w)->limit = (w)->visits; \
        } \
    } while (0)
/* Ends the process with "<name>: the value holds itself". */
void GC_walk_holds_itself(const char *name) __attribute__((noreturn, cold));
/*
 * The walk: its frames and its loop.
 */
#define GC_WALK_DIRECT_DEPTH 64
#define GC_WALK_DIRECT_CALLS 2048UL
#define GC_WALK_FIRST_FRAMES 136
#define GC_WALK_LATER 1UL
#define GC_WALK_DONE 2UL
struct GC_walker;
struct GC_walk_frame;
struct GC_walk_kept;
/* The place where a context keeps a walk's frames from one deep walk to the
 * next (NULL until a walk first outgrows the frames it has in itself); in
 * GCengine.c. */
void **GC_walk_slot(struct GC_context *cx);
/* A step, for the object (or pair) `obj` and `other` in its frame `f`,
 * from `at` (0 at the start). */
typedef unsigned long GC_walk_step(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, void *obj,
                                   void *other, int at);
/* A frame: what the loop runs, the step and the object, then what the step
 * goes on from, which it keeps there when it answers GC_WALK_LATER. A step
 * called directly gets its object as arguments, and its frame holds
 * nothing until it keeps its state there. */
struct GC_walk_frame {
        GC_walk_step *step;     /* NULL: the frame answers what the frame
                                 * above it answered (nothing left to do) */
        void *obj;              /* the object (isequal: of the first value;
                                 * a decoder: the value it made) */
        void *other;            /* isequal: the second value's (a container's
                                 * chunk being walked); show, tlvencode: a
                                 * container's chunk being walked */
        union {
                const char *in;         /* a decoder: the record */
                unsigned char *out;     /* an encoder: the record's length word */
                void *chunk;            /* isequal: the first container's chunk */
        } ptr;
        unsigned long size;     /* a decoder: the room, then the length of
                                 * the record; an encoder: its bytes so far;
                                 * isequal: a container's elements left */
        unsigned long ofs;      /* a decoder: the bytes decoded so far;
                                 * isequal: the place in the second chunk */
        int at;                 /* where the step goes on: 0 at the start */
};
struct GC_walker {
        struct GC_walk_frame *frames;   /* `first`, or those of `kept` once deeper */
        struct GC_walk_kept *kept;      /* the frames on the heap, the context's */
        struct GC_walk_frame *stop;     /* a nested frame here goes to the loop */
        unsigned long limit;            /* frames from here on lie too deep */
        unsigned long calls;            /* direct calls left before the loop runs */
        unsigned long n, cap;           /* the frames the loop runs; room */
        unsigned long result;           /* what the step done last answered */
        struct QLstring *tail;          /* show, tlvencode: the string's last chunk */
        unsigned int depth;             /* a decoder: the depth of the first frame */
        const char *name;               /* the function called, for the reports */
        struct GC_walk guard;
        struct GC_walk_frame first[GC_WALK_FIRST_FRAMES];
};
/* Runs the walk of `name` from `step` for `obj` and `other` in the first
 * frame, of at most `limit` frames, until it is done or ends; answers what
 * the first frame's step answered last (0 when the walk ended before), its
 * object in w->first[0].obj. The first step is called at once; the loop
 * runs only once a value nests deeper than GC_WALK_DIRECT_DEPTH. */
unsigned long GC_walk_run(struct GC_context *cx, struct GC_walker *w, GC_walk_step *step, void *obj, void *other,
                          unsigned long limit, const char *name);
/* The frame above `f` handed to the loop for `step` (`obj`, `other`): it
 * answers GC_WALK_LATER, or 0 when the frame lies past the walk's limit. */
static inline unsigned long
GC_walk_hand(struct GC_walker *w, struct GC_walk_frame *f, GC_walk_step *step, void *obj, void *other)
{
        struct GC_walk_frame *next = f + 1;
        if ((unsigned long)(next - w->frames) >= w->limit)
                return 0;
        next->step = step;
        next->obj = obj;
        next->other = other;
        next->at = 0;
        w->n = (unsigned long)(next - w->frames) + 1;
        return GC_WALK_LATER;
}
/* The object `obj` (and `other`) handled in the frame above `f` by `step`:
 * by a call of `step`, which answers as a step does, while the walk allows
 * one; or left to the loop (GC_WALK_LATER); or refused (0) when it lies
 * past the walk's limit. The walk allows a call while fewer than
 * GC_WALK_DIRECT_DEPTH steps run in the C stack and fewer than
 * GC_WALK_DIRECT_CALLS were made since the loop last ran a step: so the
 * loop, and the walk guard with it, sees the walk's path at least every so
 * many objects, however wide the value. */
static inline unsigned long
GC_walk_call(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, GC_walk_step *step, void *obj,
             void *other)
{
        if (__builtin_expect(f + 1 != w->stop, 1) && __builtin_expect(--w->calls != 0, 1))
                return step(cx, w, f + 1, obj, other, 0);
        return GC_walk_hand(w, f, step, obj, other);
}
/* The last object that a step handles, after which it has nothing left to
 * do: it answers what that object's step answers, and its frame answers so
 * when that is left to the loop. The frame is set first, so the call is the
 * step's last act, which the compiler makes a jump. Such a call is not
 * counted against GC_WALK_DIRECT_CALLS: a step whose only nested object is
 * its last goes one level deeper, which the depth bounds, and any other
 * step makes a counted call for every object but its last, so the count
 * bounds the objects walked between the loop's steps all the same (to
 * twice it, and the depth). */
static inline unsigned long
GC_walk_last(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, GC_walk_step *step, void *obj,
             void *other, void *own)
{
        f->step = NULL;
        f->obj = own;
        if (__builtin_expect(f + 1 != w->stop, 1))
                return step(cx, w, f + 1, obj, other, 0);
        return GC_walk_hand(w, f, step, obj, other);
}
/* What a step answers `r` with when it leaves its frame `f` to the loop, or
 * the walk ends below it (0): it keeps in the frame its own `step`, which
 * the loop calls again, and where it goes on (`at`). */
static inline unsigned long
GC_walk_keep(struct GC_walk_frame *f, GC_walk_step *step, int at, unsigned long r)
{
        f->step = step;
        f->at = at;
        return r;
}
/* The same for a step called with its objects as arguments, which keeps
 * them in its frame too. */
static inline unsigned long
GC_walk_keep_objects(struct GC_walk_frame *f, GC_walk_step *step, int at, unsigned long r, void *obj, void *other)
{
        f->obj = obj;
        f->other = other;
        return GC_walk_keep(f, step, at, r);
}
/* Runs the walk of `name` from `step` for `obj`, which writes at the end of
 * the string that `tail` belongs to (show, tlvencode); returns its new last
 * chunk, and stores what the step answered last through `length` (when not
 * NULL): a record's byte count. */
struct QLstring *GC_walk_append(struct GC_context *cx, struct QLstring *tail, GC_walk_step *step, void *obj,
                                unsigned int *length, const char *name);
/* Runs the walk of `name` from `step` for `obj`, which writes its text at
 * the end of the string that `tail` belongs to (show): a step gets the last
 * chunk as `other` and answers the new one; returns the new last chunk. */
struct QLstring *GC_walk_text(struct GC_context *cx, GC_walk_step *step, void *obj, struct QLstring *tail,
                              const char *name);
/* What a show step appends its texts with: QLstring_append_chararray
 * without the checks (QLstring.c), which the walk's start makes once. */
struct QLstring *QLstring_put(struct GC_context *cx, struct QLstring *tail, const char *buff, long n);
/* Runs the walk of `name` from `step` for the pair (x, y) (isequal): 1 when
 * they are equal, 0 when not. */
int GC_walk_isequal(struct GC_context *cx, GC_walk_step *step, void *x, void *y, const char *name);
/* The sum of the byte counts `total` and `more` of a record being encoded,
 * or the end of the process when it passes what a length word can tell. */
static inline unsigned long
TLV_encode_add(unsigned long total, unsigned long more)
{
	if (more > 0xFFFFFFFFUL - total)
		abort();
	return total + more;
}
/* Writes the low 32 bits of `v` at `p`, most significant byte first: a
 * word of a record's header. */
static inline void
TLV_put_word(unsigned char *p, unsigned long v)
{
	unsigned int u = (unsigned int)(v & 0xFFFFFFFFUL);
	p[0] = (unsigned char)(u >> 24);
	p[1] = (unsigned char)(u >> 16);
	p[2] = (unsigned char)(u >> 8);
	p[3] = (unsigned char)u;
}
/* The word of a record's header at `s`, most significant byte first. */
static inline unsigned long
TLV_get_word(const char *s)
{
	const unsigned char *p = (const unsigned char *)s;
	return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) |
	       (unsigned long)p[3];
}
/* Ends the record of `obj` of `total` bytes: writes the length word at
 * `head`; answers `total`. */
static inline unsigned long
TLV_encode_end(struct GC_walker *w, void *obj, unsigned char *head, unsigned long total)
{
	(void)w;
	(void)obj;
	TLV_put_word(head, total);
	return total;
}
/* The step that an encoder's step keeps in its frame when the record it
 * leaves to the loop is the last of its own: the bytes of the one nested
 * are added to those kept in the frame (`size`) and the record ends there,
 * its object and length word kept in `obj` and `ptr.out` (and `at` 1: the
 * loop goes on in the frame, which it entered before). So a step is not
 * called again only to end its record; and the frames below whose step is
 * this one end with it, left with nothing to do, so that the loop takes
 * them down without calling a step: a value that nests through the last
 * field of its records ends its levels in one call of a step. */
unsigned long TLV_encode_finish(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, void *obj,
                                void *other, int at);
/* The depth of the records nested in that of `f`, for a decoder. */
static inline unsigned int
TLV_decode_depth(const struct GC_walker *w, const struct GC_walk_frame *f)
{
	return w->depth + (unsigned int)(f - w->frames) + 1;
}
/* The step that a decoder's step keeps in its frame when the record it
 * leaves to the loop is the last of its own: the value of the one nested
 * goes to the field at `other`, and the record, of the length kept in
 * `size`, is whole; and so are those of the frames below whose step is
 * this one, as TLV_encode_finish ends them. */
unsigned long TLV_decode_finish(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, void *obj,
                                void *other, int at);
/* Decodes the record at `str`, `size` bytes of room, with `step` at `depth`
 * into `*x`; answers its length, or 0 and NULL in `*x` when it is refused.
 * Where memory for its frames runs out, the process ends with a message
 * naming `name`. */
unsigned int TLV_decode_run(struct GC_context *cx, GC_walk_step *step, const char *str, unsigned long size,
                            unsigned int depth, void **x, const char *name);
