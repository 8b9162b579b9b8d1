#!/usr/bin/env bash
# Builds the compiler and its unit lane (tests_unit) with clang 14 under
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (warnings
# are errors) and runs that lane: the tests of the compiler itself. The
# other lanes build and run generated C, which the main build builds and
# runs under the same sanitizers already; the test labelled unit-no-asan
# caps the compiler's address space with ulimit -v, under which
# AddressSanitizer, which reserves terabytes of shadow memory at start-up,
# cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKELVARN_BUILD_BENCH=OFF \
  -DKELVARN_SANITIZE=ON -DKELVARN_WERROR="${KELVARN_WERROR:-ON}" >/dev/null
cmake --build build-asan -j"$(nproc)" --target tests_unit
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -L unit -LE no-asan
