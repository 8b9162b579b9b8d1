// The generated memory engine against glibc malloc/free on one object
// graph, a complete binary tree of 2^depth - 1 nodes of three words:
//   AllocDrop: build the tree and give it up (young allocation and a minor
//              collection that keeps nothing / malloc and free);
//   Promote:   a minor collection that copies the whole tree, hung from a
//              permanent root, into tenure pools;
//   Mark:      a major collection that marks the whole tree, with as much
//              garbage beside it in the tenure pools;
//   Free:      free() of the malloc-built tree, what malloc pays to reclaim it.
// Counters: per_node is the time per node of the tree, per_MB the time per
// megabyte of the engine's tenure pools.
#include <benchmark/benchmark.h>

#include <map>

#include "bench_gc.h"

namespace {

long nodes(int depth) { return (1L << depth) - 1; }

// Contexts are never freed, so the benchmarks of one tree size share one;
// each starts by dropping whatever the one before left (its tenure pools stay
// and count in per_MB).
GC_context* sharedContext(int depth) {
  static std::map<int, GC_context*> contexts;
  GC_context*& cx = contexts[depth];
  if (cx == nullptr) cx = bench_context();
  bench_hang(cx, bench_root(cx), nullptr);
  bench_major(cx);
  return cx;
}

void perNode(benchmark::State& state, long count) {
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void perMegabyte(benchmark::State& state, long bytes) {
  state.counters["per_MB"] =
      benchmark::Counter(static_cast<double>(bytes) / (1 << 20),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AllocDrop_Engine(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  GC_context* cx = sharedContext(depth);
  for (auto _ : state) {
    BNode* tree = bench_young_tree(cx, depth);
    benchmark::DoNotOptimize(tree);
    bench_minor(cx);
  }
  perNode(state, nodes(depth));
}

void BM_AllocDrop_Malloc(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BNode* tree = bench_malloc_tree(depth);
    benchmark::DoNotOptimize(tree);
    bench_free_tree(tree);
  }
  perNode(state, nodes(depth));
}

void BM_Promote_Engine(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  GC_context* cx = sharedContext(depth);
  BRoot* root = bench_root(cx);
  long bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench_hang(cx, root, bench_young_tree(cx, depth));
    state.ResumeTiming();
    bench_minor(cx);
    state.PauseTiming();
    bytes = bench_tenure_bytes(cx);
    bench_hang(cx, root, nullptr);
    bench_major(cx);  // the copies' chunks are free for the next round
    state.ResumeTiming();
  }
  perNode(state, nodes(depth));
  perMegabyte(state, bytes);
}

void BM_Mark_Engine(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  GC_context* cx = sharedContext(depth);
  BRoot* root = bench_root(cx);
  bench_hang(cx, root, bench_young_tree(cx, depth));
  bench_minor(cx);
  bench_hang(cx, root, bench_young_tree(cx, depth));
  bench_major(cx);  // the first tree is garbage now
  const long bytes = bench_tenure_bytes(cx);
  for (auto _ : state) bench_major(cx);
  perNode(state, nodes(depth));
  perMegabyte(state, bytes);
}

void BM_Free_Malloc(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    BNode* tree = bench_malloc_tree(depth);
    state.ResumeTiming();
    bench_free_tree(tree);
  }
  perNode(state, nodes(depth));
}

void depths(benchmark::internal::Benchmark* b) {
  for (int d : {10, 16, 20}) b->Arg(d);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AllocDrop_Engine)->Apply(depths);
BENCHMARK(BM_AllocDrop_Malloc)->Apply(depths);
BENCHMARK(BM_Promote_Engine)->Apply(depths);
BENCHMARK(BM_Mark_Engine)->Apply(depths);
BENCHMARK(BM_Free_Malloc)->Apply(depths);

}  // namespace
