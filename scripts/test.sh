#!/usr/bin/env bash
# Builds kelvarn and runs its tests.
#
#   scripts/test.sh          every test (what CI runs): the GCC build with
#                            all lanes (unit, library, long), the compiler
#                            and its unit lane built with clang under the
#                            sanitizers, the check that includes point one
#                            way between the layers, and the layout check of
#                            the C++ sources;
#   scripts/test.sh --quick  the unit lane and one library build in build/
#                            (ctest -L 'unit|quick'), for a developer.
#
# Compiler warnings are errors here; KELVARN_WERROR=OFF turns that off.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --quick ]; then
  bash scripts/build.sh --target tests_quick -DKELVARN_WERROR="${KELVARN_WERROR:-ON}"
  ctest --test-dir build --output-on-failure -j"$(nproc)" -L 'unit|quick'
  exit
fi
bash scripts/build.sh -DKELVARN_WERROR="${KELVARN_WERROR:-ON}"
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/sanitize-test.sh
bash scripts/layer-check.sh
bash scripts/format-check.sh
