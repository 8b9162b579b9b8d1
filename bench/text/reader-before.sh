#!/usr/bin/env bash
# The readers of the libraries that build/kelvarn ("after") and another
# compiler binary ("before", say a build of an earlier revision) write:
# bench_text (lists and records, against a strtoll reader in the same run)
# and bench_adversarial (bench/text/adversarial.kv), each built with both
# compilers and run alternately, before then after, BENCH_PAIRS times
# (default 3), so that the medians of each row are taken over interleaved
# runs. The syntax trees are compared in one process by bench/text/before.sh.
#   KELVARN_BEFORE=<kelvarn binary> bash bench/text/reader-before.sh [text|adversarial|all]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
what="${1:-all}"
before="${KELVARN_BEFORE:?KELVARN_BEFORE names the compiler of the library to compare with}"
. "$root/bench/common/kelvarn.sh"
after="$kelvarn"
for side in before after; do
  compiler="$after"
  [ "$side" = before ] && compiler="$before"
  mkdir -p "$work/$side"
  for defs in codec/bench.kv text/adversarial.kv; do
    lib="$work/$side/$(basename "$defs" .kv)"
    "$compiler" -o "$lib" "$root/bench/$defs" >/dev/null 2>&1
    make -s -C "$lib" CFLAGS="-O2 -g" >/dev/null 2>&1
  done
  cc -O2 -g -std=gnu11 -pthread -I "$work/$side/bench" -I "$root/bench/common" -o "$work/bench_text_$side" \
    "$root/bench/text/bench_text.c" "$work/$side/bench/generated.a"
  cc -O2 -g -std=gnu11 -I "$work/$side/adversarial" -I "$root/bench/common" -o "$work/bench_adversarial_$side" \
    "$root/bench/text/bench_adversarial.c" "$work/$side/adversarial/generated.a"
done
for round in $(seq "${BENCH_PAIRS:-3}"); do
  for side in before after; do
    for bench in text adversarial; do
      [ "$what" = all ] || [ "$what" = "$bench" ] || continue
      echo "== $bench $side (round $round)"
      "$work/bench_${bench}_$side" || echo "(bench_${bench} $side ended with status $?)"
    done
  done
done
