// `kelvarn -d` over generated definition files of growing size: parsing,
// macro expansion, the checks, building the type environment and the
// listing. The time per type should stay flat from 1,000 to 100,000 types.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "driver/Compile.hpp"

namespace {

// n types: tagged types that refer to each other in a ring, use macros and
// carry TLV numbers and method specifications, and every fifth a container.
std::string generate(int n) {
  std::string text =
      "% FieldNaming = f{index} ;\n"
      "Pair = int32 {x} int32 {y} \"pt\" ;\n"
      "Head = \"h\" int8 Pair ;\n";
  for (int i = 0; i < n; ++i) {
    const std::string name = "T" + std::to_string(i);
    if (i % 5 == 4) {
      text += name + " ::= \"list\" 1 * 100 T" + std::to_string(i - 1) + " [add ()] ;\n";
      continue;
    }
    const std::string next = "T" + std::to_string((i + 1) % n);
    text += name + " ::= \"a\" int32 {count} " + next + " \"p\"\n  | [tlvtype = " + std::to_string(10 + i % 7) +
            "] \"b\" string Pair\n  | Head uint16\n  | \"d\" [get as at (), length ()] ;\n";
  }
  return text;
}

// The generated files, written once per size into a private directory that
// is removed at exit.
struct Files {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvarn-bench-checks-" + std::to_string(::getpid()));
  std::map<int, std::string> paths;
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

const std::string& fileFor(int n) {
  static Files files;
  auto& path = files.paths[n];
  if (path.empty()) {
    std::filesystem::create_directories(files.dir);
    path = (files.dir / ("types" + std::to_string(n) + ".kv")).string();
    std::ofstream(path) << generate(n);
  }
  return path;
}

void BM_DebugListing(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> args = {"kelvarn", "-d", fileFor(n)};
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (kelvarn::runMain(args, out, err) != 0) {
      state.SkipWithError(("kelvarn -d failed: " + out.str().substr(0, 200) + err.str()).c_str());
      break;
    }
    bytes = static_cast<std::size_t>(out.tellp());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetComplexityN(n);
  state.counters["types"] = n;
  state.counters["listing_bytes"] = static_cast<double>(bytes);
  state.counters["per_type"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DebugListing)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
