#!/usr/bin/env bash
# Rewrites the expected output of the golden cases in tests/golden from the
# compiler in build/: every case, or only the named ones (as "case",
# "case.kv" or "tests/golden/case.kv"). Each <case>.out is what
# `kelvarn [options] <case>.kv` prints, the options taken from <case>.args,
# one per line: whole for the library case (no_types), and for every other
# case only the parts that differ from the library case's; a part that is a
# fixed file of emitters/runtime byte for byte stands as a line naming it. Without
# arguments, or with --parts alone, it also rewrites the expected texts of
# the tables of parts (the .parts files under tests/) by running
# their tests with KELVARN_UPDATE_PARTS set. Review the result with
# `git diff tests` before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
golden=tests/golden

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

# The golden cases: the golden test writes them with KELVARN_UPDATE_GOLDENS
# set, the library case whole and every other case as the parts it does not
# share with the library case (see tests/golden/GoldenTest.cpp).
if [ $# -gt 0 ]; then
  cmake --build build -j4 --target test_golden >/dev/null
  filter=
  for arg in "$@"; do
    name=$(basename "$arg" .kv)
    if [ ! -f "$golden/$name.kv" ]; then
      echo "update-goldens: no case $golden/$name.kv" >&2
      status=1
      continue
    fi
    filter="$filter${filter:+:}Cases/Golden.OutputMatches/$(printf '%s' "$name" | tr -c 'A-Za-z0-9' _)"
  done
  if [ -n "$filter" ] && ! KELVARN_UPDATE_GOLDENS=1 build/tests/golden/test_golden --gtest_filter="$filter" |
    grep -E '^(unchanged|updated) '; then
    echo "update-goldens: a golden case failed (kelvarn failed or wrote to standard error); build/tests/golden/test_golden tells which" >&2
    status=1
  fi
fi
exit $status
