#!/usr/bin/env bash
# Builds kelvarn, compiles the example definitions into out/example and
# builds the generated library with its own Makefile.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
rm -rf out/example && mkdir -p out
build/kelvarn -o out/example examples/shapes.kv
make -C out/example
ls out/example
