#!/usr/bin/env bash
# Times the library of bench/codec/bench.kv, or of <defs.kv>, as
# build/kelvarn writes it ("after") against the same library as another
# compiler binary writes it ("before", say a build of an earlier revision),
# in one process:
#   KELVARN_BEFORE=<kelvarn binary> bash bench/common/before.sh <side.c> <bench.c> [<defs.kv>]
# Each library is built at -O2 with <side.c> into a shared object (with no
# limit of depth for decoding, which an earlier library may have); <bench.c>
# loads both (given <defs.kv> first when there is one) and times them in
# interleaved rounds (BENCH_ROUNDS,
# BENCH_MIN_SECONDS as in bench/common/measure.h). KELVARN names another
# "after" compiler; BENCH_KEEP=1 keeps the scratch folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
side_c="$1"
bench_c="$2"
defs="${3:-$root/bench/codec/bench.kv}"
before="${KELVARN_BEFORE:?KELVARN_BEFORE names the compiler of the library to compare with}"
. "$root/bench/common/kelvarn.sh"
after="$kelvarn"
for side in after before; do
  compiler="$after"
  [ "$side" = before ] && compiler="$before"
  "$compiler" -o "$work/$side" "$defs" 2>/dev/null
  make -s -C "$work/$side" CFLAGS="-O2 -g -fPIC -DTLV_DECODE_MAX_DEPTH=0xFFFFFFFF" >/dev/null 2>&1
  cc -O2 -g -std=gnu11 -fPIC -shared -Wl,-Bsymbolic -I "$work/$side" -o "$work/side_$side.so" "$side_c" \
    "$work/$side/generated.a"
done
cc -O2 -g -std=gnu11 -pthread -I "$root/bench/common" -I "$(dirname "$bench_c")" -o "$work/bench" "$bench_c" -ldl
"$work/bench" ${3:+"$defs"} "$work/side_after.so" "$work/side_before.so"
