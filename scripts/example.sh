#!/usr/bin/env bash
# Builds kelvarn (the compiler only, not the tests), compiles the example
# definitions into out/example, builds the generated library with its own
# Makefile, then builds and runs the README's program that uses it
# (examples/shapes_user.c: it builds a value, prints it, reads it back,
# compares and encodes it). Installs only what that needs (scripts/deps.sh compiler); a
# first configuration of build/ here leaves out the tests and benchmarks,
# which scripts/build.sh turns on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh compiler
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -f build/CMakeCache.txt ] || configure+=(-DKELVARN_BUILD_TESTS=OFF -DKELVARN_BUILD_BENCH=OFF)
cmake -S . -B build "${configure[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target kelvarn
rm -rf out/example && mkdir -p out
build/kelvarn -o out/example examples/shapes.kv
make -C out/example
ls out/example
cc -std=c11 -Wall -I out/example -o out/shapes_user examples/shapes_user.c out/example/generated.a
out/shapes_user
