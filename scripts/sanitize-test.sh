#!/usr/bin/env bash
# The compiler's tests under the sanitizers, built with clang 14 (warnings
# are errors):
# - AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/): the
#   compiler and its unit lane, the tests of the compiler itself. The other
#   lanes build and run generated C, which the main build builds and runs
#   under the same sanitizers already; the test labelled unit-no-asan caps
#   the compiler's address space with ulimit -v, under which
#   AddressSanitizer, which reserves terabytes of shadow memory at start-up,
#   cannot run.
# - ThreadSanitizer (build-tsan/): the compiler and the driver's tests, the
#   driver being where the compiler's threads are (the readers' automaton
#   beside the run stamp and the check of names, the emission's pieces,
#   which write their files, the writers of the shared files and the
#   thread that waits for SIGINT and SIGTERM): those of its
#   tests that run them (not the ones that only check names, minutes under
#   ThreadSanitizer), which run the instrumented kelvarn too, and two runs
#   on 3,000 generated types, so that every thread meets many others. A
#   race fails the lane. It is built at -O1 with line tables only, which
#   takes less of the CI's time to build and still names the lines of a
#   race.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# build DIR TARGET... -- CMAKE-OPTION...: the clang 14 build in DIR.
build() {
  local dir=$1 targets=()
  shift
  while [ "$1" != -- ]; do targets+=("$1"); shift; done
  shift
  cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKELVARN_BUILD_BENCH=OFF \
    -DKELVARN_WERROR="${KELVARN_WERROR:-ON}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
}

build build-asan tests_unit -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARN_SANITIZE=ON
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -L unit -LE no-asan

build build-tsan kelvarn test_driver -- -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DKELVARN_TSAN=ON
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:exitcode=66}"
threaded='RunEmissions.*:Parallel.*:FunctionHashes.*:RunRoad.*:GeneratedNameCheck.ClashesFarApart*'
slow='RunRoad.ARefusedRunOfManyTypes*'
(cd build-tsan/tests/driver && ./test_driver --gtest_brief=1 --gtest_filter="$threaded-$slow")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/compiler/gen_types.py 3000 "$work" >/dev/null
build-tsan/kelvarn -o "$work/out" "$work/types.def" 2>/dev/null
build-tsan/kelvarn -f -o "$work/out" "$work/types.def" 2>/dev/null
echo "sanitize-test: ThreadSanitizer found no race in the driver's tests and two runs on 3,000 types"
