#!/bin/sh
# Builds a generated library with its own Makefile under one compiler and C
# standard with every warning that a user may turn on, and fails when the
# compiler warns, or when a header does not compile as the first and only
# include of a file.
#
#   build_clean.sh DIR CC STD [EXTRA_CFLAGS]
#
# DIR holds the library (kelvarn -o DIR), CC is gcc or clang, STD c99 or
# c11; EXTRA_CFLAGS default to -O1. The warnings go to DIR/warnings.txt.
set -u
dir=$1
cc=$2
std=$3
extra=${4:--O1}
flags="-std=$std -Wall -Wextra -pedantic $extra"

cd "$dir" || exit 2
make -s clean >/dev/null 2>&1
if ! make -s CC="$cc" CFLAGS="$flags" >build.log 2>&1; then
  cat build.log
  echo "build_clean: make failed with $cc $flags"
  exit 1
fi
grep -E 'warning:' build.log >warnings.txt || true
if [ -s warnings.txt ]; then
  cat build.log
  echo "build_clean: $cc $flags warned:"
  cat warnings.txt
  exit 1
fi
# Every header as the only include of a file of its own, all in one run of
# the compiler.
mkdir -p alone
for h in *.h; do
  printf '#include "%s"\nint main(void) { return 0; }\n' "$h" >"alone/${h%.h}.c"
done
# shellcheck disable=SC2086 # the flags are words
if ! "$cc" $flags -Werror -I. -fsyntax-only alone/*.c 2>alone.log; then
  cat alone.log
  echo "build_clean: a header does not compile alone with $cc $flags"
  exit 1
fi
rm -rf alone alone.log
exit 0
