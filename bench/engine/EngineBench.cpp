// Cost of an emission in the engine alone: n parts over many files, one in
// five repeating an earlier key (as the per-type emitters' shared parts do),
// de-duplicated, ordered and handed to a callback. Expected to grow as
// n log n.
#include <benchmark/benchmark.h>

#include "core/PartOrder.hpp"

namespace kelvarn {
namespace {

void emitParts(Emission& e, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t k = i % 5 == 4 ? i / 2 : i;  // every fifth part repeats a key
    e.filepart({"T" + std::to_string(k % 997) + (k % 2 ? ".c" : ".h"), 5100, "TMmethod" + std::to_string(k)}, [&] {
      e.line("int");
      e.line("T_method(struct GC_context *cx)");
      e.line("{");
      e.indent([&] { e.line("return 0;"); });
      e.line("}");
    });
  }
}

void BM_RunEmission(benchmark::State& state) {
  const EmitterEnv env{};
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    auto results = runEmission(
        [&bytes](const EmitFilePart& p) {
          bytes += renderEmitItems(p).size();
          return std::string();
        },
        env, [&](Emission& e) { emitParts(e, state.range(0)); });
    benchmark::DoNotOptimize(results);
  }
  state.SetComplexityN(state.range(0));
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RunEmission)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace kelvarn
