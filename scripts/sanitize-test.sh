#!/usr/bin/env bash
# Builds the compiler, its tests and benchmarks with clang 14 under
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (warnings
# are errors) and runs the tests of the compiler itself. Left out: the tests
# that build and run generated libraries, the C test programs of the fixed
# runtime texts and the fuzz targets; the main build runs those, and builds
# and runs the generated C under the same sanitizers. The run that caps the
# compiler's address space with ulimit -v is left out too: AddressSanitizer
# reserves terabytes of shadow memory at start-up and cannot run under such
# a cap.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKELVARN_SANITIZE=ON -DKELVARN_WERROR="${KELVARN_WERROR:-ON}" >/dev/null
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" \
    -E '^(LibraryBuild|CtorLibrary|ContainerLibrary|ReadLibrary)\.|^memory\.|^qlstring_test_|^fuzz_|^DefinitionChecks\.MacrosThatExhaustMemory'
