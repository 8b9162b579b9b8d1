#!/usr/bin/env bash
# Configures and builds kelvarn, its tests and benchmarks into build/, or
# only the target given (a lane's tests: tests_unit, tests_quick, ...);
# other arguments go to the CMake configuration (e.g. -DKELVARN_WERROR=ON).
#
#   scripts/build.sh [--target TARGET] [CMake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
target=()
if [ "${1:-}" = --target ]; then
  target=(--target "$2")
  shift 2
fi
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARN_BUILD_TESTS=ON -DKELVARN_BUILD_BENCH=ON "$@" >/dev/null
cmake --build build -j"$(nproc)" "${target[@]}"
