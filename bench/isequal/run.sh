#!/usr/bin/env bash
# isequal of the library of bench/codec/bench.kv as build/kelvarn writes it
# ("after") against the same library as another compiler binary writes it
# ("before", say a build of an earlier revision), measured in one process
# (see bench/common/before.sh):
#   KELVARN_BEFORE=<kelvarn binary> bash bench/isequal/run.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../common/before.sh" "$here/side.c" "$here/bench_isequal.c"
