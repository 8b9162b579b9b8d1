#!/usr/bin/env bash
# Checks that every C++ source and header is formatted as .clang-format says,
# and lists the files that are not. `scripts/format-check.sh --fix` formats
# them in place instead.
#
# The fixed C texts of the generated library (emitters/runtime) and the C test
# programs keep the layout of the C the compiler writes, so only C++ files are
# checked. The version is pinned: another clang-format release lays out some
# constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format-14}"
command -v "$format" >/dev/null || { echo "format-check.sh: $format not found (scripts/deps.sh installs it)" >&2; exit 2; }

mapfile -d '' files < <(find frontend core emitters driver tests bench fuzz -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)

if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P 4 "$format" -i --style=file
  exit 0
fi

# One line per file that formatting would change.
unformatted="$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P 4 sh -c \
  '"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$format" | sort)"
if [ -n "$unformatted" ]; then
  echo "Not formatted (run scripts/format-check.sh --fix):"
  printf '  %s\n' $unformatted
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
