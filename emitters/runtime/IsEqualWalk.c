/*
 * The walk behind isequal (declared in 00PrimInt.h). The stack of frames
 * starts in the walk's own structure, on the C stack of the comparison, so
 * that small values allocate nothing; past it, it moves to the heap, and is
 * freed when the comparison ends.
 */
void
GC_isequal_grow(struct GC_isequal *q)
{
        size_t n = (size_t)(q->end - q->stack);
        struct GC_isequal_frame *s;
        if (q->stack == q->first) {
                s = malloc(2 * n * sizeof *s);
                if (s != NULL)
                        memcpy(s, q->first, n * sizeof *s);
        } else {
                s = realloc(q->stack, 2 * n * sizeof *s);
        }
        if (s == NULL)
                GC_stop(q->name, "out of memory");
        q->stack = s;
        q->top = s + n;
        q->end = s + 2 * n;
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
                GC_stop(name, "the value holds itself");
        return r;
}
