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
unsigned long
GC_walk_run(struct GC_context *cx, struct GC_walker *w, GC_walk_step *step)
{
        unsigned long r;
        w->frames[0].step = step;
        w->frames[0].at = 0;
        r = 0;
        w->n = 1;
        for (;;) {
                struct GC_walk_frame *f;
                unsigned long stop;
                /* room for the frames of the steps that the step may call,
                 * so that frames stay in place while steps run */
                while (w->cap - w->n <= GC_WALK_DIRECT_DEPTH)
                        w->frames = (struct GC_walk_frame *)GC_walk_grow(w->frames, w->first, &w->cap,
                                                                        sizeof *w->frames, w->name);
                f = &w->frames[w->n - 1];
                stop = w->n + GC_WALK_DIRECT_DEPTH;
                w->stop = w->frames + (stop < w->limit ? stop : w->limit);
                r = f->step(cx, w, f);
                if (r == GC_WALK_LATER)
                        continue;
                /* the step is done: the one below goes on, or the walk ends */
                if (r == 0 || --w->n == 0)
                        break;
                w->result = r;
        }
        GC_walk_end(&w->guard);
        if (w->frames != w->first) {
                w->first[0].obj = w->frames[0].obj;
                free(w->frames);
        }
        return r;
}
struct QLstring *
GC_walk_append(struct GC_context *cx, struct QLstring *tail, GC_walk_step *step, void *obj, unsigned int *length,
               const char *name)
{
        struct GC_walker w;
        unsigned long r;
        GC_walk_begin(&w, cx, name);
        w.tail = tail;
        w.first[0].obj = obj;
        r = GC_walk_run(cx, &w, step);
        if (length != NULL)
                *length = (unsigned int)r;
        return w.tail;
}
int
GC_walk_isequal(struct GC_context *cx, GC_walk_step *step, void *x, void *y, const char *name)
{
        struct GC_walker w;
        if (x == y)
                return 1;
        GC_walk_begin(&w, cx, name);
        w.first[0].obj = x;
        w.first[0].other = y;
        return GC_walk_run(cx, &w, step) != 0;
}
unsigned long
TLV_encode_finish(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f)
{
	unsigned long total = w->result;
	(void)cx;
	/* the records below that end with this one end here too: the loop goes
	 * on below the last of them */
	for (;;) {
		total = TLV_encode_end(w, f->obj, f->ptr.out, TLV_encode_add(f->size, total));
		if (f == w->frames || f[-1].step != TLV_encode_finish)
			return total;
		f--;
		w->n--;
	}
}
unsigned long
TLV_decode_finish(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f)
{
	(void)cx;
	for (;;) {
		memcpy(f->other, &f[1].obj, sizeof f[1].obj);
		if (f == w->frames || f[-1].step != TLV_decode_finish)
			return f->size;
		f--;
		w->n--;
	}
}
unsigned int
TLV_decode_run(struct GC_context *cx, GC_walk_step *step, const char *str, unsigned long size, unsigned int depth,
               void **x, const char *name)
{
        struct GC_walker w;
        unsigned long used;
        *x = NULL;
        if (depth >= TLV_DECODE_MAX_DEPTH)
                return 0;
        GC_walk_begin(&w, cx, name);
        w.limit = TLV_DECODE_MAX_DEPTH - depth;
        w.depth = depth;
        w.first[0].ptr.in = str;
        w.first[0].size = size;
        w.first[0].obj = NULL;
        used = GC_walk_run(cx, &w, step);
        if (used != 0)
                *x = w.first[0].obj;
        return (unsigned int)used;
}
