#!/usr/bin/env bash
# Builds kelvarn (the compiler only, not the tests), compiles the example
# definitions into out/example and builds the generated library with its own
# Makefile.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kelvarn
rm -rf out/example && mkdir -p out
build/kelvarn -o out/example examples/shapes.kv
make -C out/example
ls out/example
