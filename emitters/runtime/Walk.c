/*
 * The walk runtime's functions (declared in 00Library.h), in 00PrimInt.c.
 */
int
GC_walk_check(struct GC_walk *w, const void *obj)
{
        if (obj == w->held)
                return 1;
        /* the watch moves on to `obj`: the count doubled, or the object
         * watched was left; until the next doubling, only that is looked for
         * (the count may grow by many objects at once: the mark doubles past
         * it) */
        while (w->visits > w->mark)
                w->mark = w->mark > (size_t)-1 / 2 ? (size_t)-1 : 2 * w->mark;
        w->held = obj;
        w->limit = w->mark;
        return 0;
}
/* The frames on the heap: their room, then the frames. While a walk uses
 * them, the context's slot holds none, so that a walk begun within another
 * (on the same context) takes an array of its own. */
struct GC_walk_kept {
        unsigned long cap;
        struct GC_walk_frame frames[];
};
/* Room for at least twice the frames the walk has (`n` of them in use):
 * the context's kept frames when the walk is still in its own, doubled
 * where they are too small; the walk's frames move there. Where memory runs
 * out, the process ends with "<function>: out of memory". */
static void
GC_walk_grow(struct GC_context *cx, struct GC_walker *w, unsigned long n)
{
        struct GC_walk_kept *kept = w->kept;
        unsigned long want = 2 * w->cap;
        if (kept == NULL) {
                void **slot = GC_walk_slot(cx);
                kept = (struct GC_walk_kept *)*slot;
                *slot = NULL;
        }
        if (kept == NULL || kept->cap < want) {
                if (w->cap > ((size_t)-1 - sizeof *kept) / 2 / sizeof kept->frames[0])
                        GC_stop(w->name, "out of memory");
                kept = (struct GC_walk_kept *)realloc(kept, sizeof *kept + want * sizeof kept->frames[0]);
                if (kept == NULL)
                        GC_stop(w->name, "out of memory");
                kept->cap = want;
        }
        if (w->frames == w->first)
                memcpy(kept->frames, w->first, n * sizeof w->first[0]);
        w->kept = kept;
        w->frames = kept->frames;
        w->cap = kept->cap;
}
/* At the end of a deep walk: its frames go back to the context, which
 * keeps the larger array where a walk within it kept one too. */
static void
GC_walk_give_back(struct GC_context *cx, struct GC_walk_kept *kept)
{
        void **slot = GC_walk_slot(cx);
        struct GC_walk_kept *other = (struct GC_walk_kept *)*slot;
        if (other != NULL && other->cap >= kept->cap) {
                free(kept);
                return;
        }
        free(other);
        *slot = kept;
}
void
GC_walk_holds_itself(const char *name)
{
        GC_stop(name, "the value holds itself");
}
/* The loop: runs the top frame's step; when a step is done, its frame goes,
 * with the frames below it that have nothing left to do, and the step of
 * the frame below is called again with what it answered in w->result.
 * Between steps that leave a frame to it, the count of frames and the top
 * frame stay in its own variables. It tells the guard of the object of
 * every frame on the path once: of a frame it runs from its start, and of
 * the frames that steps called directly kept when they left a frame to it;
 * of leaving them when they are done; and of the objects that the steps
 * called directly walked, as a count. */
static unsigned long
GC_walk_loop(struct GC_context *cx, struct GC_walker *w)
{
        unsigned long r, kept = 0, n = w->n;
        struct GC_walk_frame *f;
        w->cap = GC_WALK_FIRST_FRAMES;
        w->kept = NULL;
        GC_walk_init(&w->guard, cx);
        w->guard.visits = GC_WALK_DIRECT_CALLS - w->calls;
        for (;;) {
                /* room for the frames of the steps that the step may call,
                 * so that frames stay in place while steps run */
                while (w->cap - n <= GC_WALK_DIRECT_DEPTH)
                        GC_walk_grow(cx, w, n);
                /* while no object is watched and no look is due, entering
                 * the kept frames' objects only counts them */
                if (w->guard.held == NULL && w->guard.visits + (n - 1 - kept) <= w->guard.limit) {
                        w->guard.visits += n - 1 - kept;
                        f = &w->frames[n - 1];
                } else {
                        for (f = &w->frames[kept]; f < &w->frames[n - 1]; f++)
                                if (f->obj != NULL && GC_WALK_ENTER(&w->guard, f->obj))
                                        GC_walk_holds_itself(w->name);
                }
                for (;;) {
                        w->stop = n + GC_WALK_DIRECT_DEPTH < w->limit ? f + 1 + GC_WALK_DIRECT_DEPTH
                                                                      : w->frames + w->limit;
                        if (f->at == 0 && f->obj != NULL && GC_WALK_ENTER(&w->guard, f->obj))
                                GC_walk_holds_itself(w->name);
                        w->calls = GC_WALK_DIRECT_CALLS;
                        r = f->step(cx, w, f, f->obj, f->other, f->at);
                        w->guard.visits += GC_WALK_DIRECT_CALLS - w->calls;
                        if (r == GC_WALK_LATER)
                                break;
                        if (r == 0)
                                goto done;
                        /* the step is done: its frame goes, and those below
                         * it with nothing left to do; the watched object's
                         * frame, if any, is looked for among them */
                        if (__builtin_expect(w->guard.held == NULL, 1)) {
                                do {
                                        if (--n == 0)
                                                goto done;
                                        f--;
                                } while (f->step == NULL);
                        } else {
                                do {
                                        GC_WALK_LEAVE(&w->guard, f->obj);
                                        if (--n == 0)
                                                goto done;
                                        f--;
                                } while (f->step == NULL);
                        }
                        w->result = r;
                }
                /* the frames above this one up to the new top were kept
                 * by steps called directly */
                kept = n;
                n = w->n;
        }
done:
        if (w->frames != w->first) {
                w->first[0].obj = w->frames[0].obj;
                GC_walk_give_back(cx, w->kept);
        }
        return r;
}
unsigned long
GC_walk_run(struct GC_context *cx, struct GC_walker *w, GC_walk_step *step, void *obj, void *other,
            unsigned long limit, const char *name)
{
        unsigned long r;
        w->frames = w->first;
        w->stop = w->first + (limit < GC_WALK_DIRECT_DEPTH + 1 ? limit : GC_WALK_DIRECT_DEPTH + 1);
        w->limit = limit;
        w->calls = GC_WALK_DIRECT_CALLS;
        w->name = name;
        w->first[0].obj = obj;
        w->first[0].other = other;
        w->first[0].at = 0;
        r = step(cx, w, w->first, obj, other, 0);
        if (__builtin_expect(r != GC_WALK_LATER, 1))
                return r;
        return GC_walk_loop(cx, w);
}
struct QLstring *
GC_walk_append(struct GC_context *cx, struct QLstring *tail, GC_walk_step *step, void *obj, unsigned int *length,
               const char *name)
{
        struct GC_walker w;
        unsigned long r;
        w.tail = tail;
        r = GC_walk_run(cx, &w, step, obj, NULL, (unsigned long)-1, name);
        if (length != NULL)
                *length = (unsigned int)r;
        return w.tail;
}
struct QLstring *
GC_walk_text(struct GC_context *cx, GC_walk_step *step, void *obj, struct QLstring *tail, const char *name)
{
        struct GC_walker w;
        GC_REQUIRE(cx != NULL, name, "NULL context");
        GC_REQUIRE(tail != NULL, name, "NULL string");
        return (struct QLstring *)GC_walk_run(cx, &w, step, obj, tail, (unsigned long)-1, name);
}
int
GC_walk_isequal(struct GC_context *cx, GC_walk_step *step, void *x, void *y, const char *name)
{
        struct GC_walker w;
        if (x == y)
                return 1;
        return GC_walk_run(cx, &w, step, x, y, (unsigned long)-1, name) != 0;
}
unsigned long
TLV_encode_finish(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, void *obj, void *other,
                  int at)
{
        unsigned long total = w->result;
        /* The loop runs a frame's own step, so this is TLV_encode_finish.
         * Naming the function in its own body would make gcc put it first
         * in the object, before the function whose clash names the rule
         * that a program holds one library. */
        GC_walk_step *const self = f->step;
        (void)cx;
        (void)other;
        (void)at;
        /* the records below that end with this one end here too; their
         * frames are left with nothing to do, and the loop goes on below
         * the last of them */
        for (;;) {
                total = TLV_encode_end(w, obj, f->ptr.out, TLV_encode_add(f->size, total));
                if (f == w->frames || f[-1].step != self)
                        return total;
                f--;
                f->step = NULL;
                obj = f->obj;
        }
}
unsigned long
TLV_decode_finish(struct GC_context *cx, struct GC_walker *w, struct GC_walk_frame *f, void *obj, void *other,
                  int at)
{
        GC_walk_step *const self = f->step; /* TLV_decode_finish, as above */
        (void)cx;
        (void)obj;
        (void)at;
        for (;;) {
                memcpy(other, &f[1].obj, sizeof f[1].obj);
                if (f == w->frames || f[-1].step != self)
                        return f->size;
                f--;
                f->step = NULL;
                other = f->other;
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
        w.depth = depth;
        w.first[0].ptr.in = str;
        w.first[0].size = size;
        used = GC_walk_run(cx, &w, step, NULL, NULL, TLV_DECODE_MAX_DEPTH - depth, name);
        if (used != 0)
                *x = w.first[0].obj;
        return (unsigned int)used;
}
