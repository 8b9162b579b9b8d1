#!/usr/bin/env bash
# Instructions per level of show, tlvencode, the bounded TLV decoder and
# isequal on chains 10, 100 and 1,000 levels deep (bench/codec/walk_chain.c)
# under callgrind, for the library of tests/emitters/walks/e2e/deep.kv as
# each compiler named writes it (build/kelvarn when none is):
#   bash bench/codec/walk_chain.sh [<kelvarn> ...]
# Instruction counts do not vary with the load of the machine, which the
# timings of interleaved rounds do.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/common/kelvarn.sh"
[ $# -gt 0 ] || set -- "$kelvarn"
printf '%-28s %6s %8s %8s %8s %8s\n' compiler depth show encode decode isequal
for compiler in "$@"; do
  side="$work/$(basename "$compiler")-$RANDOM"
  "$compiler" -o "$side" "$root/tests/emitters/walks/e2e/deep.kv" >/dev/null 2>&1
  make -s -C "$side" CFLAGS="-O2 -g -DTLV_DECODE_MAX_DEPTH=0xFFFFFFFF" >/dev/null 2>&1
  cc -O2 -g -I "$side" -o "$side/walk_chain" "$root/bench/codec/walk_chain.c" "$side/generated.a"
  for depth in 10 100 1000; do
    valgrind --tool=callgrind --callgrind-out-file="$side/cg.$depth" "$side/walk_chain" "$depth" >/dev/null 2>&1
    row=$(printf '%-28s %6s' "$(basename "$compiler")" "$depth")
    for f in show encode decode isequal; do
      ir=$(callgrind_annotate --inclusive=yes "$side/cg.$depth" 2>/dev/null |
        awk -v f="run_$f" '$0 ~ ":" f "( |$)" && !done { gsub(",", "", $1); print $1; done = 1 }')
      row="$row $(awk -v ir="${ir:-0}" -v d="$depth" 'BEGIN { printf "%8.1f", ir / (int(100000 / d) * d) }')"
    done
    echo "$row"
  done
done
