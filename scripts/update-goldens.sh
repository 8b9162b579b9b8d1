#!/usr/bin/env bash
# Rewrites the expected output of the golden cases in tests/golden from the
# compiler in build/: every case, or only the named ones (as "case",
# "case.kv" or "tests/golden/case.kv"). Each <case>.out is what
# `kelvarn [options] <case>.kv` prints, the options taken from <case>.args,
# one per line. Review the result with `git diff tests/golden` before
# committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
golden=tests/golden

cmake --build build -j4 --target kelvarn >/dev/null
kelvarn=$root/build/kelvarn

if [ $# -eq 0 ]; then
  set -- "$golden"/*.kv
fi

status=0
for arg in "$@"; do
  name=$(basename "$arg" .kv)
  if [ ! -f "$golden/$name.kv" ]; then
    echo "update-goldens: no case $golden/$name.kv" >&2
    status=1
    continue
  fi
  args=()
  if [ -f "$golden/$name.args" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      line=${line%$'\r'}
      line=${line%"${line##*[![:space:]]}"}
      [ -n "$line" ] && args+=("$line")
    done <"$golden/$name.args"
  fi
  out=$(mktemp)
  err=$(mktemp)
  if (cd "$golden" && "$kelvarn" "${args[@]}" "$name.kv" >"$out" 2>"$err") && [ ! -s "$err" ]; then
    if cmp -s "$out" "$golden/$name.out"; then
      echo "unchanged $golden/$name.out"
    else
      cp "$out" "$golden/$name.out"
      echo "updated   $golden/$name.out"
    fi
  else
    echo "update-goldens: kelvarn failed or wrote to standard error on $name.kv; $golden/$name.out kept:" >&2
    cat "$err" >&2
    status=1
  fi
  rm -f "$out" "$err"
done
exit $status
