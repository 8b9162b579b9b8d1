#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is formatted as
# .clang-format says and opens with a comment saying what it is for, and
# lists the files that are not. `scripts/format-check.sh --fix` formats them
# in place instead (the opening comments are written by hand).
#
# The fixed C texts of the generated library (emitters/runtime) and the C test
# programs keep the layout of the C the compiler writes, so only C++ files are
# checked. The version is pinned: another clang-format release lays out some
# constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format-14}"
command -v "$format" >/dev/null || { echo "format-check.sh: $format not found (scripts/deps.sh installs it)" >&2; exit 2; }

# Every C++ file of the tree, wherever it lies (build and output folders and
# hidden ones such as .git left out).
mapfile -d '' files < <(find . \( -name '.?*' -o -path ./out -o -path './build*' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' \) -printf '%P\0' | sort -z)

if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P 4 "$format" -i --style=file
  exit 0
fi

# One line per file that formatting would change.
unformatted="$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P 4 sh -c \
  '"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$format" | sort)"
# The files whose first line that is not blank is not a comment.
uncommented="$(for f in "${files[@]}"; do
  grep -m1 -v '^[[:space:]]*$' "$f" | grep -q '^[[:space:]]*\(//\|/\*\)' || echo "$f"
done)"
if [ -n "$unformatted" ]; then
  echo "Not formatted (run scripts/format-check.sh --fix):"
  printf '  %s\n' $unformatted
fi
if [ -n "$uncommented" ]; then
  echo "Not opening with a comment that says what the file is for:"
  printf '  %s\n' $uncommented
fi
[ -z "$unformatted$uncommented" ] || exit 1
echo "format-check: ${#files[@]} files formatted"
