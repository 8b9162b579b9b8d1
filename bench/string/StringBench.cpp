// Joining strings: the walk to the last chunk of lhs, and the walk over rhs
// that finds a chain shared with lhs (which is then copied instead of
// linked). Each iteration joins, then cuts the join again with
// QLstring_set_from_cstring on the one-chunk tail, so nothing is allocated.
#include <benchmark/benchmark.h>

extern "C" {
#include "GCapi.h"
#include "QLstring.h"
void GCcopyQLstring(struct GC_context* cx, void* p);
void GCmarkQLstring(struct GC_context* cx, void* p);
}

namespace {

struct GC_context* context() {
  static GCcopyfunc_t copyfuncs[] = {nullptr, GCcopyQLstring};
  static GCmarkfunc_t markfuncs[] = {nullptr, GCmarkQLstring};
  static struct GC_context* cx = GC_context_new(1, copyfuncs, markfuncs);
  return cx;
}

// A string of `chunks` one-byte chunks.
struct QLstring* chainOf(struct GC_context* cx, long chunks) {
  struct QLstring* s = QLstring_new_from_cstring(cx, "b");
  for (long i = 1; i < chunks; ++i) QLstring_add_QLstring(cx, s, QLstring_new_from_cstring(cx, "b"));
  return s;
}

char kTail[] = "t";

// lhs of N chunks ending in a one-chunk tail; rhs of one chunk.
void BM_JoinLongLhs(benchmark::State& state) {
  struct GC_context* cx = context();
  struct QLstring* tail = QLstring_new_from_cstring(cx, kTail);
  struct QLstring* lhs = QLstring_add_QLstring(cx, chainOf(cx, state.range(0)), tail);
  struct QLstring* rhs = QLstring_new_from_cstring(cx, "r");
  for (auto _ : state) {
    benchmark::DoNotOptimize(QLstring_add_QLstring(cx, lhs, rhs));
    QLstring_set_from_cstring(cx, tail, kTail);
  }
  GC_do_minor(cx);
}
BENCHMARK(BM_JoinLongLhs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096);

// lhs of one chunk; rhs of N chunks.
void BM_JoinLongRhs(benchmark::State& state) {
  struct GC_context* cx = context();
  struct QLstring* lhs = QLstring_new_from_cstring(cx, kTail);
  struct QLstring* rhs = chainOf(cx, state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(QLstring_add_QLstring(cx, lhs, rhs));
    QLstring_set_from_cstring(cx, lhs, kTail);
  }
  GC_do_minor(cx);
}
BENCHMARK(BM_JoinLongRhs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
