#!/usr/bin/env bash
# isequal of the library of bench/codec/bench.kv as build/kelvarn writes it
# ("after") against the same library as another compiler binary writes it
# ("before", say a build of an earlier revision), measured in one process:
#   KELVARN_BEFORE=<kelvarn binary> bash bench/isequal/run.sh
# Each library is built at -O2 with side.c into a shared object;
# bench_isequal.c loads both and times them in interleaved rounds
# (BENCH_ROUNDS, BENCH_MIN_SECONDS as in bench/common/measure.h). KELVARN
# names another "after" compiler; BENCH_KEEP=1 keeps the scratch folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
after="${KELVARN:-$root/build/kelvarn}"
before="${KELVARN_BEFORE:?KELVARN_BEFORE names the compiler of the library to compare with}"
if [ ! -x "$after" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j4 --target kelvarn
fi
work="$(mktemp -d)"
[ "${BENCH_KEEP:-0}" = 1 ] && echo "scratch folder: $work" || trap 'rm -rf "$work"' EXIT
for side in after before; do
  compiler="$after"
  [ "$side" = before ] && compiler="$before"
  "$compiler" -o "$work/$side" "$root/bench/codec/bench.kv" 2>/dev/null
  make -s -C "$work/$side" CFLAGS="-O2 -g -fPIC" >/dev/null 2>&1
  cc -O2 -g -std=gnu11 -fPIC -shared -Wl,-Bsymbolic -I "$work/$side" -o "$work/side_$side.so" \
    "$root/bench/isequal/side.c" "$work/$side/generated.a"
done
cc -O2 -g -std=gnu11 -I "$root/bench/common" -o "$work/bench_isequal" "$root/bench/isequal/bench_isequal.c" -ldl
"$work/bench_isequal" "$work/side_after.so" "$work/side_before.so"
