#!/usr/bin/env bash
# Configures and builds kelvarn, its tests and benchmarks into build/;
# arguments go to the CMake configuration (e.g. -DKELVARN_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARN_BUILD_TESTS=ON -DKELVARN_BUILD_BENCH=ON "$@" >/dev/null
cmake --build build -j"$(nproc)"
