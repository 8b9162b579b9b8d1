#!/usr/bin/env bash
# Instructions of the text reader per element of a list of integers, per
# record, per element of a list of 20 integers read 1,000 times
# (bench/text/read_count.c) and per node of a syntax tree
# (read_count_ast.c) under callgrind, for the libraries that each compiler
# named writes (build/kelvarn when none is):
#   bash bench/text/read_count.sh [<kelvarn> ...]
# Instruction counts do not vary with the load of the machine, which the
# timings of interleaved rounds do; each figure is that of three reads.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/common/kelvarn.sh"
[ $# -gt 0 ] || set -- "$kelvarn"
# The inclusive count of function $2 in the callgrind output $1.
inclusive() {
  callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
    awk -v f="$2" '$0 ~ ":" f " " && !done { gsub(",", "", $1); print $1; done = 1 }'
}
printf '%-28s %14s %14s %14s %14s\n' compiler list/element records/record list-of-20/elt trees/node
for compiler in "$@"; do
  side="$work/$(basename "$compiler")-$RANDOM"
  mkdir -p "$side"
  "$compiler" -o "$side/bench" "$root/bench/codec/bench.kv" >/dev/null 2>&1
  make -s -C "$side/bench" CFLAGS="-O2 -g" >/dev/null 2>&1
  cc -O2 -g -I "$side/bench" -o "$side/read_count" "$root/bench/text/read_count.c" "$side/bench/generated.a"
  "$compiler" -o "$side/ast" "$root/bench/text/ast.kv" >/dev/null 2>&1
  make -s -C "$side/ast" CFLAGS="-O2 -g -fPIC" >/dev/null 2>&1
  cc -O2 -g -fPIC -shared -Wl,-Bsymbolic -I "$side/ast" -o "$side/side.so" "$root/bench/text/side_ast.c" \
    "$side/ast/generated.a"
  cc -O2 -g -I "$root/bench/text" -I "$root/bench/common" -o "$side/read_count_ast" \
    "$root/bench/text/read_count_ast.c" -ldl
  valgrind --tool=callgrind --callgrind-out-file="$side/cg.ints" "$side/read_count" ints 3 >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$side/cg.recs" "$side/read_count" recs 3 >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$side/cg.short" "$side/read_count" short 3 >/dev/null 2>&1
  nodes=$(valgrind --tool=callgrind --callgrind-out-file="$side/cg.ast" "$side/read_count_ast" \
    "$root/bench/text/ast.kv" "$side/side.so" 3 2>/dev/null)
  awk -v c="$(basename "$compiler")" -v i="$(inclusive "$side/cg.ints" run_ints)" \
    -v r="$(inclusive "$side/cg.recs" run_recs)" -v s="$(inclusive "$side/cg.short" run_short)" \
    -v a="$(inclusive "$side/cg.ast" bench_side_run)" -v n="$nodes" \
    'BEGIN { printf "%-28s %14.1f %14.1f %14.1f %14.1f\n", c, i / 300000, r / 3000, s / 60000, a / (3 * n) }'
done
