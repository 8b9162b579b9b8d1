#!/usr/bin/env bash
# The TLV codec of the library of bench/codec/bench.kv as build/kelvarn
# writes it against the same library as another compiler binary writes it,
# timed in one process (see bench/common/before.sh):
#   KELVARN_BEFORE=<kelvarn binary> bash bench/codec/before.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../common/before.sh" "$here/side.c" "$here/bench_before.c"
