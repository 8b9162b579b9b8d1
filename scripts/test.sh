#!/usr/bin/env bash
# Builds kelvarn and runs every test (this is what CI runs): the GCC build
# with all tests, the compiler and its tests built with clang under the
# sanitizers, the check that includes point one way between the layers, and
# the layout check of the C++ sources. Compiler warnings are
# errors here; KELVARN_WERROR=OFF turns that off.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DKELVARN_WERROR="${KELVARN_WERROR:-ON}"
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/sanitize-test.sh
bash scripts/layer-check.sh
bash scripts/format-check.sh
