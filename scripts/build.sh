#!/usr/bin/env bash
# Configures and builds kelvarn and its tests into build/; arguments go to
# the CMake configuration (e.g. -DKELVARN_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
