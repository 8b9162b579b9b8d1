// Parse throughput of whole definition files: a generated file of a given
// size with every kind of statement, comments and escapes. The reported
// bytes per second should stay flat as the file grows (linear parsing).
#include <benchmark/benchmark.h>

#include <string>

#include "frontend/Parser.hpp"

namespace {

// A definition file of at least `bytes` bytes.
std::string generateDefinitions(std::size_t bytes) {
  std::string text =
      "% FunctionNaming = {Type}_{method}{_additional_parts} ;\n"
      "% TagNaming = {TYPE}_{TagType}{_all_literal} ;\n"
      "% FieldNaming = f{index} ;\n";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "{- definition " + n + " {- nested -} -}\n";
    text += "Shape" + n + " ::= [tlvtype = 0x" + n + ", TagNaming = {Type}{Tag}] \"circle\\t\\x41\" int32 \"r\"\n";
    text += "\t| \"rect\" int32 {w} int32 {h} -- the corners\n";
    text += "\t| [FuncPtr = int visit (Shape" + n + ", string)] \"poly\" Shapes" + n + " {points} uint8\n";
    text += "\t[add (), get as shape" + n + "At (), show ()] ;\n";
    text += "Shapes" + n + " ::= \"shapes\" 0b1 * 0d1_000 Shape" + n + " [length ()] ;\n";
    text += "Ints" + n + " ::= int64 {v} 2 * ;\n";
    text += "Point" + n + " = int32 {x} int32 {y} \"pt\\&\\SOH\" ;\n";
  }
  return text;
}

void BM_ParseDefinitionFile(benchmark::State& state) {
  const std::string text = generateDefinitions(static_cast<std::size_t>(state.range(0)));
  std::size_t statements = 0;
  for (auto _ : state) {
    auto stmts = kelvarn::parseDefinitions(text, "bench.kv");
    statements = stmts.size();
    benchmark::DoNotOptimize(stmts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_ParseDefinitionFile)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A file that is one deep block comment and one very long tagged type.
void BM_ParseDeepAndLong(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "{-";
  for (std::size_t i = 0; i < n; ++i) text += "-}";
  text += "Big ::= ";
  for (std::size_t i = 0; i < n; ++i) text += "\"t\" int32 {f} |";
  text += "string";
  for (auto _ : state) benchmark::DoNotOptimize(kelvarn::parseDefinitions(text, "deep.kv"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseDeepAndLong)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
