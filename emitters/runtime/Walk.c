/*
 * The walk runtime's functions (declared in 00Library.h), in 00PrimInt.c.
 */
int
GC_walk_check(struct GC_walk *w, const void *obj)
{
        if (obj == w->held)
                return 1;
        /* the watch moves on to `obj`: the count doubled, or the object
         * watched was left; until the next doubling, only that is looked for */
        if (w->visits > w->mark)
                w->mark = w->mark > (size_t)-1 / 2 ? (size_t)-1 : 2 * w->mark;
        w->held = obj;
        w->limit = w->mark;
        return 0;
}
void *
GC_walk_grow(void *frames, const void *first, unsigned long *cap, size_t size, const char *name)
{
        void *more;
        if (*cap > (size_t)-1 / 2 / size)
                GC_stop(name, "out of memory");
        if (frames == first) {
                more = malloc(2 * *cap * size);
                if (more != NULL)
                        memcpy(more, frames, *cap * size);
        } else {
                more = realloc(frames, 2 * *cap * size);
        }
        if (more == NULL)
                GC_stop(name, "out of memory");
        *cap *= 2;
        return more;
}
void
GC_walk_holds_itself(const char *name)
{
        GC_stop(name, "the value holds itself");
}
struct QLstring *
TLV_encode_run(struct GC_context *cx, struct QLstring *tail,
               unsigned int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *, void *, int),
               void *obj, unsigned int *length, const char *name)
{
	struct TLV_encoder w;
	unsigned int total;
	w.tail = tail;
	w.frames = w.first;
	w.n = 1;
	w.cap = TLV_FIRST_FRAMES;
	w.name = name;
	GC_walk_init(&w.guard, cx);
	w.first[0].step = step;
	w.first[0].obj = obj;
	w.first[0].at = 0;
	do {
		struct TLV_encode_frame *f;
		while (w.cap - w.n <= TLV_DIRECT_DEPTH)
			w.frames = (struct TLV_encode_frame *)GC_walk_grow(w.frames, w.first, &w.cap, sizeof *w.frames, name);
		f = &w.frames[w.n - 1];
		w.stop = f + 1 + TLV_DIRECT_DEPTH;
		total = f->step(cx, &w, f, f->obj, f->at);
		if (total == 0)
			continue;
		/* the record is whole: it adds to the one it is nested in, and ends
		 * those that end with it */
		while (--w.n > 0) {
			f = &w.frames[w.n - 1];
			f->total = TLV_encode_add(f->total, total);
			if (f->at >= 0)
				break;
			total = TLV_encode_end(&w, f->obj, f->head, f->total);
		}
	} while (w.n > 0);
	GC_walk_end(&w.guard);
	if (w.frames != w.first)
		free(w.frames);
	if (length != NULL)
		*length = total;
	return w.tail;
}

void
TLV_encode_holds_itself(struct TLV_encoder *w)
{
	GC_walk_holds_itself(w->name);
}
unsigned int
TLV_decode_run(struct GC_context *cx,
               unsigned long (*step)(struct GC_context *, struct TLV_decoder *, struct TLV_decode_frame *, const char *, unsigned long, int),
               const char *str, unsigned long size, unsigned int depth, void **x, const char *name)
{
	struct TLV_decoder w;
	unsigned long used = 0;
	w.frames = w.first;
	w.n = 1;
	w.cap = TLV_FIRST_FRAMES;
	w.limit = depth < TLV_DECODE_MAX_DEPTH ? TLV_DECODE_MAX_DEPTH - depth : 0;
	w.depth = depth;
	*x = NULL;
	if (w.limit == 0)
		return 0;
	TLV_decode_start(&w.first[0], step, str, size);
	for (;;) {
		struct TLV_decode_frame *f;
		unsigned long stop;
		while (w.cap - w.n <= TLV_DECODE_DIRECT_DEPTH)
			w.frames = (struct TLV_decode_frame *)GC_walk_grow(w.frames, w.first, &w.cap, sizeof *w.frames, name);
		f = &w.frames[w.n - 1];
		stop = w.n + TLV_DECODE_DIRECT_DEPTH;
		w.stop = w.frames + (stop < w.limit ? stop : w.limit);
		used = f->step(cx, &w, f, f->str, f->size, f->at);
		if (used == 1)
			continue;
		if (used == 0)
			break;
		/* the record is whole: the one it is nested in goes on, or is whole
		 * with it */
		for (;;) {
			w.value = f->obj;
			if (--w.n == 0)
				break;
			f = &w.frames[w.n - 1];
			if (f->at >= 0)
				break;
			memcpy((char *)f->obj + f->ofs, &w.value, sizeof w.value);
			used = f->size;
		}
		if (w.n == 0) {
			*x = w.value;
			break;
		}
		w.used = used;
	}
	if (w.frames != w.first)
		free(w.frames);
	return (unsigned int)used;
}
/*
 * The walk behind isequal. Its stack of frames starts in the walk's own
 * structure and moves to the heap past it, freed when the comparison ends.
 */
void
GC_isequal_grow(struct GC_isequal *q)
{
        unsigned long n = (unsigned long)(q->end - q->stack);
        size_t used = (size_t)(q->top - q->stack);
        q->stack = (struct GC_isequal_frame *)GC_walk_grow(q->stack, q->first, &n, sizeof *q->stack, q->name);
        q->top = q->stack + used;
        q->end = q->stack + n;
}
static int
GC_isequal_leave(struct GC_isequal *q, struct GC_isequal_frame *f)
{
        GC_WALK_LEAVE(&q->walk, f->x);
        return 1;
}
int
GC_isequal_leave_later(struct GC_isequal *q, void *obj)
{
        GC_ISEQUAL_PUSH(q, GC_isequal_leave, obj, NULL);
        return 0;
}
int
GC_isequal_from(struct GC_isequal *q, GC_isequal_step_t *step, void *x, void *y)
{
        size_t base = (size_t)(q->top - q->stack);
        struct GC_isequal_frame *f;
        int r = 1;
        GC_ISEQUAL_PUSH(q, step, x, y);
        /* A step takes its frame off the stack (the loop has popped it) or
         * keeps it by pushing it back first. */
        while (r > 0 && (size_t)(q->top - q->stack) > base) {
                f = --q->top;
                r = f->step(q, f);
        }
        q->top = q->stack + base;
        return r;
}
int
GC_isequal_run(struct GC_context *cx, const char *name, GC_isequal_direct_t *direct, void *x, void *y)
{
        struct GC_isequal q;
        int r;
        if (x == y)
                return 1;
        q.cx = cx;
        q.name = name;
        q.stack = q.first;
        q.top = q.first;
        q.end = q.first + sizeof q.first / sizeof q.first[0];
        GC_walk_init(&q.walk, cx);
        r = direct(&q, x, y, 0);
        GC_walk_end(&q.walk);
        if (q.stack != q.first)
                free(q.stack);
        if (r < 0)
                GC_walk_holds_itself(name);
        return r;
}
