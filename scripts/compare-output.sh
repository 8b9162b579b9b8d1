#!/usr/bin/env bash
# Compares the output of two kelvarn binaries byte for byte: every definition
# file in the repository and a generated set of types (those of the
# compiler benchmark, bench/compiler/gen_types.py), each with and without
# -w, written with -o and printed to standard output, and -d's listing.
# Usage: scripts/compare-output.sh OLD_KELVARN NEW_KELVARN [TYPES]
# (TYPES: how many generated types, default 300; 0 for none). Exits 1 and
# names the first differing input when the outputs differ.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1")
new=$(realpath "$2")
types=${3:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=()
while IFS= read -r f; do inputs+=("$(realpath "$f")"); done < <(
  find . -name '*.kv' -not -path './build*' -not -path './.git/*' | sort)
if [ "$types" -gt 0 ]; then
  python3 bench/compiler/gen_types.py "$types" "$work/gen"
  inputs+=("$work/gen/types.def")
fi

# run BINARY OUTDIR INPUT ARGS...: every file of -o, standard output and
# status of both forms into OUTDIR.
run() {
  local bin=$1 out=$2 input=$3
  shift 3
  mkdir -p "$out" "$work/files"
  # One output directory for both binaries, so that the paths they print agree.
  (cd "$(dirname "$input")" && "$bin" "$@" -o "$work/files" "$(basename "$input")" >"$out/o.stdout" 2>"$out/o.stderr"; echo $? >"$out/o.status") || true
  mv "$work/files" "$out/files"
  (cd "$(dirname "$input")" && "$bin" "$@" "$(basename "$input")" >"$out/stdout" 2>"$out/stderr"; echo $? >"$out/status") || true
  (cd "$(dirname "$input")" && "$bin" -d "$@" "$(basename "$input")" >"$out/d.stdout" 2>"$out/d.stderr"; echo $? >"$out/d.status") || true
}

status=0
n=0
for input in "${inputs[@]}"; do
  [ -f "$input" ] || { echo "compare-output: no input $input" >&2; exit 2; }
  for flags in "" "-w"; do
    n=$((n + 1))
    run "$old" "$work/old/$n" "$input" $flags
    run "$new" "$work/new/$n" "$input" $flags
    if ! diff -r "$work/old/$n" "$work/new/$n" >"$work/diff" 2>&1; then
      echo "differs: $input $flags"
      head -20 "$work/diff" | cut -c1-200
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "same output on ${#inputs[@]} inputs, with and without -w"
exit $status
