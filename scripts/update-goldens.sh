#!/usr/bin/env bash
# Rewrites the expected output of the golden cases in tests/golden from the
# compiler in build/: every case, or only the named ones (as "case",
# "case.kv" or "tests/golden/case.kv"). Each <case>.out is what
# `kelvarn [options] <case>.kv` prints, the options taken from <case>.args,
# one per line. Without arguments, or with --parts alone, it also rewrites
# the expected texts of the tables of parts (tests/emitters/*/*.parts) by running
# their tests with KELVARN_UPDATE_PARTS set. Review the result with
# `git diff tests` before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
root=$PWD
golden=tests/golden

cmake --build build -j4 --target kelvarn >/dev/null
kelvarn=$root/build/kelvarn

parts=no
if [ $# -eq 0 ]; then
  parts=yes
  set -- "$golden"/*.kv
elif [ "$*" = --parts ]; then
  parts=yes
  set --
fi

# The tables of parts: every test suite whose name ends in "Part" (such as
# Codecs/TlvPart) checks one table's rows against its .parts file.
if [ $parts = yes ]; then
  cmake --build build -j4 >/dev/null
  while IFS= read -r binary; do
    if ! KELVARN_UPDATE_PARTS=1 "$binary" --gtest_filter='*Part.*' >/dev/null; then
      echo "update-goldens: $binary failed while writing its tables of parts" >&2
      status=1
    fi
  done < <(find build/tests -maxdepth 4 -type f -name 'test_*' -perm -u+x | sort)
  git status --short -- 'tests/*.parts' | sed 's/^/parts: /'
fi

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
