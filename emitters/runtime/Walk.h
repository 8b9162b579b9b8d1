/*
 * The walk runtime: what the methods that walk a value (show, tlvencode,
 * the TLV decoders, isequal) share, in the library's own header 00Library.h,
 * which only the library's files include; its functions are in 00PrimInt.c.
 *
 * A method of a type whose values can nest without bound walks a value with
 * a stack of frames of its own: the first frames lie in the walk itself, on
 * the C stack of the call, so a shallow value allocates nothing, and the
 * stack moves to the heap and doubles (GC_walk_grow) once the value nests
 * deeper. Nested values are handled by direct calls down to a fixed depth
 * (SHOW_DIRECT_DEPTH, TLV_DIRECT_DEPTH, GC_ISEQUAL_DIRECT_DEPTH), the fast
 * way for the common shallow value, and below that by the walk's loop, which
 * runs the frames' steps one after another: so the C stack a method takes
 * does not grow with the nesting of the value. Every walk tells the guard
 * below of the objects it enters and leaves; a value that holds itself,
 * which would make a walk that never ends, is reported as
 * "<function>: the value holds itself" (GC_walk_holds_itself) and memory
 * that runs out for the frames as "<function>: out of memory", both through
 * GC_stop, which writes the message without allocating and aborts.
 */
#include <stddef.h>
struct GC_context;
/*
 * A walk over a value (show, tlvencode, isequal) keeps what grows with the
 * nesting on the heap and tells the engine of the objects it enters and
 * leaves. Values are trees, or share objects without holding themselves,
 * and then no object is entered again while the walk is inside it; a value
 * that holds itself makes a walk that never ends, which does. The guard
 * watches one object of the path at a time (`held`): the object entered at
 * the first look, after GC_WALK_FIRST_LIMIT objects, and again each time
 * the count of objects entered doubles; and, whenever the watched object is
 * left, the next one entered. An endless walk comes back, after a fixed
 * number of objects, into an object that stays on its path, and once the
 * doubled counts leave it room for that turn it watches such an object and
 * is told GC_WALK_ENTER 1 on its next turn: the caller says so and stops.
 * So a value that holds itself is found after a number of objects
 * proportional to the walk up to it, whatever else the context holds, and
 * the guard allocates nothing. A walk pays one count and two comparisons
 * per object it enters, one comparison per object it leaves.
 */
struct GC_walk {
        size_t visits;          /* the objects entered */
        size_t limit;           /* past this many, GC_walk_check looks */
        size_t mark;            /* the next count at which the watch moves on */
        const void *held;       /* the object on the path being watched, or NULL */
};
#define GC_WALK_FIRST_LIMIT ((size_t)1 << 16)
int   GC_walk_check(struct GC_walk *w, const void *obj);
/* A walk begins and ends in every call of a method that walks a value,
 * shallow or deep, so both are here to be inlined. */
static inline void
GC_walk_init(struct GC_walk *w, struct GC_context *cx)
{
        (void)cx;
        w->visits = 0;
        w->limit = GC_WALK_FIRST_LIMIT;
        w->mark = GC_WALK_FIRST_LIMIT;
        w->held = NULL;
}
static inline void
GC_walk_end(struct GC_walk *w)
{
        (void)w;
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
/* Doubles a walk's array of frames (of `size` bytes each; `cap` of them
 * now), taken from the heap once it outgrows the walk's own array `first`;
 * returns the array, its frames kept. Where memory runs out, the process
 * ends with "<name>: out of memory", `name` being the function called. */
void *GC_walk_grow(void *frames, const void *first, unsigned long *cap, size_t size, const char *name);
/* Ends the process with "<name>: the value holds itself". */
void GC_walk_holds_itself(const char *name) __attribute__((noreturn, cold));
/*
 * The walk of the printers (show): the steps still to run, last pushed
 * first. The printers of nesting types call each other directly down to
 * SHOW_DIRECT_DEPTH levels and walk what lies deeper. A step writes its
 * object's text up to the next nested value, pushes its own continuation
 * (at `state`, in `chunk` for a container) and the nested value's step, and
 * returns.
 */
#define SHOW_DIRECT_DEPTH 64
struct show_walk;
typedef struct QLstring *(*show_step)(struct GC_context *, struct show_walk *, struct QLstring *, void *,
                                      void *, unsigned int);
struct show_frame {
        show_step step;
        void *obj;
        void *chunk;
        unsigned int state;
};
struct show_walk {
        struct GC_walk guard;
        const char *name;               /* the function called */
        struct show_frame *frames;      /* local, or on the heap once deeper */
        unsigned long n, cap;
        struct show_frame local[32];
};
static inline void
show_walk_init(struct show_walk *show_sw, struct GC_context *cx, const char *name)
{
        GC_walk_init(&show_sw->guard, cx);
        show_sw->name = name;
        show_sw->frames = show_sw->local;
        show_sw->n = 0;
        show_sw->cap = sizeof show_sw->local / sizeof show_sw->local[0];
}
static inline void
show_push(struct show_walk *show_sw, show_step step, void *obj, void *chunk, unsigned int state)
{
        struct show_frame *f;
        if (show_sw->n == show_sw->cap)
                show_sw->frames = (struct show_frame *)GC_walk_grow(show_sw->frames, show_sw->local, &show_sw->cap,
                                                                    sizeof *show_sw->frames, show_sw->name);
        f = &show_sw->frames[show_sw->n++];
        f->step = step;
        f->obj = obj;
        f->chunk = chunk;
        f->state = state;
}
static inline void
show_holds_itself(struct show_walk *show_sw)
{
        GC_walk_holds_itself(show_sw->name);
}
/* Runs the pushed steps, from `step` of `obj` on, until none is left. */
static inline struct QLstring *
show_walk_from(struct GC_context *cx, struct show_walk *show_sw, struct QLstring *tail, show_step step, void *obj)
{
        tail = step(cx, show_sw, tail, obj, NULL, 0);
        while (show_sw->n > 0) {
                const struct show_frame *f = &show_sw->frames[--show_sw->n];
                tail = f->step(cx, show_sw, tail, f->obj, f->chunk, f->state);
        }
        return tail;
}
/* Frees what the walk took. */
static inline void
show_walk_end(struct show_walk *show_sw)
{
        if (show_sw->frames != show_sw->local)
                free(show_sw->frames);
        GC_walk_end(&show_sw->guard);
}
/*
 * The walks of the TLV encoders and decoders.
 */
#define TLV_FIRST_FRAMES 72
#define TLV_DIRECT_DEPTH 64
/*
 * The walk of the TLV encoders. It keeps a frame for every record it is
 * inside of, in an array that starts in the walk itself and moves to the
 * heap when values nest deeper. A type's step function (T_tlvencode_step)
 * writes the record of `obj` in frame `f` on from `at` (0 at the start)
 * and returns the record's byte count when it is whole, or 0 when the
 * frame of a record nested in it is left for the walk's loop to write
 * first: it has then kept in its frame what it goes on from
 * (TLV_encode_leave), and the loop calls it again with them once the
 * nested record's bytes are added to its `total`. A step
 * writes a nested record by calling the nested step itself
 * (TLV_encode_next) while fewer than TLV_DIRECT_DEPTH steps are running in
 * the C stack, and leaves it to the loop below that, so an encoder's C
 * stack is bounded however deep its value nests. Before it runs a step,
 * the loop makes room in the array for the frames of the steps it may
 * call, so frames stay in place while steps run.
 */
struct TLV_encoder;
struct TLV_encode_frame {
	unsigned int (*step)(struct GC_context *cx, struct TLV_encoder *w, struct TLV_encode_frame *f, void *obj, int at);
	void *obj;           /* the value of the record */
	void *chunk;         /* a container's chunk being written */
	unsigned char *head; /* the length word of the header, written last */
	unsigned int total;  /* the bytes of the record so far */
	int at;              /* where the step goes on: 0 at the start; -1 when
	                      * the record is whole once the one nested last is */
};
struct TLV_encoder {
	struct QLstring *tail; /* the last chunk of the string being written */
	struct TLV_encode_frame *frames;
	unsigned long n, cap;
	struct TLV_encode_frame *stop; /* the frame left to the loop */
	struct GC_walk guard;
	const char *name;      /* the function called, for the report */
	struct TLV_encode_frame first[TLV_FIRST_FRAMES];
};
/* Writes the record of `obj` with `step` at the end of the string that `tail`
 * belongs to; returns its new last chunk and stores the record's byte count
 * through `length` (when not NULL). A record of 4 GiB or more, a value that
 * holds itself or memory that runs out (reported as a call of `name`) ends
 * the process. */
struct QLstring *TLV_encode_run(struct GC_context *cx, struct QLstring *tail,
                                unsigned int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *, void *, int),
                                void *obj, unsigned int *length, const char *name);
/* Ends the process with the report of a value that holds itself. */
void TLV_encode_holds_itself(struct TLV_encoder *w);
/* Before a step walks into `obj` (not NULL): the walk guard. */
#define TLV_ENCODE_ENTER(w, obj) \
	do { \
		if (GC_WALK_ENTER(&(w)->guard, (obj))) \
			TLV_encode_holds_itself(w); \
	} while (0)
/* The sum of the byte counts `total` and `more`, or the end of the process
 * when it passes what a length word can tell. */
static inline unsigned int
TLV_encode_add(unsigned int total, unsigned int more)
{
	if (more > 0xFFFFFFFFU - total)
		abort();
	return total + more;
}
/* Ends the record of `obj`, entered before, of `total` bytes: leaves the
 * object and writes the length word at `head`; returns `total`. */
static inline unsigned int
TLV_encode_end(struct TLV_encoder *w, void *obj, unsigned char *head, unsigned int total)
{
	GC_WALK_LEAVE(&w->guard, obj);
	head[0] = (unsigned char)((total >> 24) & 0xFF);
	head[1] = (unsigned char)((total >> 16) & 0xFF);
	head[2] = (unsigned char)((total >> 8) & 0xFF);
	head[3] = (unsigned char)(total & 0xFF);
	return total;
}
/* Keeps in `f`, when a record nested in its record is left to the loop,
 * the step of the record, its object, the length word `head`, the bytes so
 * far and where the step goes on; returns 0. */
static inline unsigned int
TLV_encode_leave(struct TLV_encode_frame *f, unsigned int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *, void *, int),
                 void *obj, unsigned char *head, unsigned int total, int at)
{
	f->step = step;
	f->obj = obj;
	f->head = head;
	f->total = total;
	f->at = at;
	return 0;
}
/*
 * The record of `obj`, nested in that of `f` (the walk's top frame, though
 * the walk counts its frames only when it leaves some to the loop), written
 * by `step` next, in the frame above `f`: by a call of `step` while the walk
 * allows one, which returns its byte count; or left in its frame for the
 * loop (0), when the call left a frame of its own or the walk allows none.
 */
static inline unsigned int
TLV_encode_next(struct GC_context *cx, struct TLV_encoder *w, struct TLV_encode_frame *f,
                unsigned int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *, void *, int), void *obj)
{
	struct TLV_encode_frame *next = f + 1;
	if (next == w->stop) {
		next->step = step;
		next->obj = obj;
		next->at = 0;
		w->n = (unsigned long)(next - w->frames) + 1;
		return 0;
	}
	return step(cx, w, next, obj, 0);
}
/*
 * The walk of the TLV decoders, like that of the encoders: a frame for every
 * record it is inside of. A type's step function (T_tlvdecode_step) decodes
 * the record at `str` (`size` bytes of room, its length once read) in frame
 * `f` on from `at` (0 at the start, when the frame's `obj` is NULL). It
 * returns the record's length (4 or more) when the record is whole, its
 * value in the frame's `obj`; 0 when
 * the record is refused, and with it the whole; and 1 when the frame of a
 * record nested in it is left for the walk's loop to decode first: it has
 * then kept in its frame what it goes on from (TLV_decode_leave), and the
 * loop calls it again with them and with the nested record's value and
 * length in `value` and `used`. A
 * step decodes a nested record by calling the nested step itself
 * (TLV_decode_next) while fewer than TLV_DECODE_DIRECT_DEPTH steps are
 * running in the C stack. A walk starts below the plain calls of the
 * decoders, which take the first TLV_DIRECT_DEPTH - 1 levels: its own
 * direct calls are fewer, since a long run of them takes more time than
 * the loop.
 */
#define TLV_DECODE_DIRECT_DEPTH 16
struct TLV_decoder;
struct TLV_decode_frame {
	unsigned long (*step)(struct GC_context *cx, struct TLV_decoder *w, struct TLV_decode_frame *f,
	                      const char *str, unsigned long size, int at);
	const char *str;     /* the record */
	unsigned long size;  /* the room it may take; its length once read */
	unsigned long ofs;   /* the bytes of it decoded so far */
	void *obj;           /* its value */
	int at;              /* where the step goes on: 0 at the start; -1 when
	                      * the value nested last goes to byte `ofs` of obj
	                      * and the record is whole */
};
struct TLV_decoder {
	struct TLV_decode_frame *frames;
	unsigned long n, cap;
	struct TLV_decode_frame *stop; /* the frame left to the loop */
	unsigned long limit; /* frames from here on lie too deep */
	unsigned int depth;  /* the depth of the record of the first frame */
	void *value;         /* the value of the record decoded last */
	unsigned long used;  /* and its length */
	struct TLV_decode_frame first[TLV_FIRST_FRAMES];
};
/* Sets `f` at the start of the record at `str`, `size` bytes of room, which
 * `step` decodes. */
static inline void
TLV_decode_start(struct TLV_decode_frame *f,
                 unsigned long (*step)(struct GC_context *, struct TLV_decoder *, struct TLV_decode_frame *, const char *, unsigned long, int),
                 const char *str, unsigned long size)
{
	f->step = step;
	f->str = str;
	f->size = size;
	f->ofs = 0;
	f->obj = NULL;
	f->at = 0;
}
/* The depth of the records nested in that of `f`. */
static inline unsigned int
TLV_decode_depth(const struct TLV_decoder *w, const struct TLV_decode_frame *f)
{
	return w->depth + (unsigned int)(f - w->frames) + 1;
}
/* Decodes the record at `str` with `step` at `depth` into `*x`; returns its
 * length, or 0 and NULL in `*x` when it is refused. Where memory for its
 * frames runs out, the process ends with a message naming `name`. */
unsigned int TLV_decode_run(struct GC_context *cx,
                            unsigned long (*step)(struct GC_context *, struct TLV_decoder *, struct TLV_decode_frame *, const char *, unsigned long, int),
                            const char *str, unsigned long size, unsigned int depth, void **x, const char *name);
/* Keeps in `f`, when a record nested in its record is left to the loop
 * (`r` 1) or refused (0), the step of the record, the record at `str` and
 * its length, where the step goes on and the offset it goes on from;
 * returns `r`. */
static inline unsigned long
TLV_decode_leave(struct TLV_decode_frame *f, unsigned long r,
                 unsigned long (*step)(struct GC_context *, struct TLV_decoder *, struct TLV_decode_frame *, const char *, unsigned long, int),
                 const char *str, unsigned long length, int at, unsigned long ofs)
{
	f->step = step;
	f->str = str;
	f->size = length;
	f->at = at;
	f->ofs = ofs;
	return r;
}
/*
 * The record at `str`, `size` bytes of room, nested in that of `f` (the
 * walk's top frame, though the walk counts its frames only when it leaves
 * some to the loop), decoded by `step` next, in the frame above `f`: by a
 * call of `step` while the walk allows one, which returns the record's
 * length (its value then in the `obj` of that frame), 1 or 0 as a step
 * does; or left in its frame for the loop (1) when the walk allows no
 * call, or refused (0) when it lies deeper than TLV_DECODE_MAX_DEPTH.
 */
static inline unsigned long
TLV_decode_next(struct GC_context *cx, struct TLV_decoder *w, struct TLV_decode_frame *f,
                unsigned long (*step)(struct GC_context *, struct TLV_decoder *, struct TLV_decode_frame *, const char *, unsigned long, int),
                const char *str, unsigned long size)
{
	struct TLV_decode_frame *next = f + 1;
	if (next == w->stop) {
		if ((unsigned long)(next - w->frames) >= w->limit)
			return 0;
		TLV_decode_start(next, step, str, size);
		w->n = (unsigned long)(next - w->frames) + 1;
		return 1;
	}
	next->obj = NULL;
	return step(cx, w, next, str, size, 0);
}
/*
 * The walk behind isequal (<Type>_isequal). Two values are compared
 * together, pair by pair. Down to GC_ISEQUAL_DIRECT_DEPTH levels, a type's
 * direct function (<Type>_isequal_direct) compares a pair and calls those of
 * the nested pairs that differ as pointers, at one level more. Below that,
 * a nested pair is compared by the loop of GC_isequal_from: the pairs still
 * to compare wait as frames on a stack of the walk's own (in the walk itself
 * first, on the heap once it outgrows that), and the loop runs each pair's
 * step, so the C stack that a comparison takes does not grow with the
 * nesting of the values. A step compares what it can at once (tags,
 * integers, strings) and pushes the nested pairs that differ; a list's step
 * becomes a cursor over its elements. Direct functions, steps and the loop
 * return 1 to go on (equal so far), 0 when the values differ, and -1 when
 * the first value holds itself (the walk guard above,
 * GC_WALK_ENTER, told so): the comparison then reports and aborts.
 */
struct GC_isequal;
struct GC_isequal_frame {
        int (*step)(struct GC_isequal *q, struct GC_isequal_frame *f);
        void *x, *y;            /* the pair; a cursor's current chunks */
        int xi, yi, left;       /* a cursor's places in them, the elements left */
};
struct GC_isequal {
        struct GC_context *cx;
        struct GC_isequal_frame *top, *end, *stack;
        const char *name;       /* the public function, for the report */
        struct GC_walk walk;
        struct GC_isequal_frame first[32];
};
typedef int GC_isequal_step_t(struct GC_isequal *q, struct GC_isequal_frame *f);
typedef int GC_isequal_direct_t(struct GC_isequal *q, void *x, void *y, unsigned int depth);
#define GC_ISEQUAL_DIRECT_DEPTH 64
/* Compares x and y by `direct` (of their type): 1 equal, 0 not. */
int GC_isequal_run(struct GC_context *cx, const char *name, GC_isequal_direct_t *direct, void *x, void *y);
/* Compares the pair (x, y) by `step` and the loop, and the pairs it pushes. */
int GC_isequal_from(struct GC_isequal *q, GC_isequal_step_t *step, void *x, void *y);
/* The comparison of the nested pair (a, b) by a direct function at `depth`. */
#define GC_ISEQUAL_NESTED(q, depth, direct, step, a, b) \
    ((depth) < GC_ISEQUAL_DIRECT_DEPTH ? direct((q), (a), (b), (depth) + 1) : GC_isequal_from((q), (step), (a), (b)))
void GC_isequal_grow(struct GC_isequal *q);
int GC_isequal_leave_later(struct GC_isequal *q, void *obj);
/* Pushes the pair (a, b) to be compared by `s`. */
#define GC_ISEQUAL_PUSH(q, s, a, b) \
    do { \
        if ((q)->top == (q)->end) \
            GC_isequal_grow(q); \
        (q)->top->step = (s); \
        (q)->top->x = (a); \
        (q)->top->y = (b); \
        (q)->top++; \
    } while (0)
/* Before the pairs of obj's fields or elements are pushed: 1 when the walk
 * is inside obj already; when the walk guard watches obj, obj is left when
 * the pairs pushed after this are done. */
#define GC_ISEQUAL_ENTER(q, obj) \
    (GC_WALK_ENTER(&(q)->walk, (obj)) ? 1 : (q)->walk.held == (const void *)(obj) ? GC_isequal_leave_later((q), (obj)) : 0)
