#!/bin/sh
# Generates definition files from consecutive seeds and checks each one
# (check_one.sh): a file kelvarn refuses must be one the generator meant to
# clash, refused with a position and with nothing written; a file it
# accepts must give a library that builds without a warning under gcc and
# clang, C99 and C11 (-Wall -Wextra -pedantic), every header compiling
# alone; and, with a round-trip step, whose values come back equal.
#
#   run.sh [--seed FIRST] [--count N | --seconds S] [--jobs J] [--all-builds]
#          [--work DIR] [--roundtrip COMMAND]
#
# By default 200 files from seed 1 on all processors, each library built
# with one of the four compiler and standard pairs (chosen by the seed);
# --all-builds builds each with all four. --seconds runs batches until the
# time is up. Faulty files stay in the work directory (default
# /tmp/kelvarn-defgen). Ends with a summary and "N passed, M failed"; the
# status is 1 when any file was faulty.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
first=1
count=200
seconds=0
jobs=$(nproc)
builds=one
work=/tmp/kelvarn-defgen
while [ $# -gt 0 ]; do
  case $1 in
  --seed) first=$2; shift 2 ;;
  --count) count=$2; shift 2 ;;
  --seconds) seconds=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --all-builds) builds=all; shift ;;
  --work) work=$2; shift 2 ;;
  --roundtrip) KELVARN_ROUNDTRIP=$2; export KELVARN_ROUNDTRIP; shift 2 ;;
  *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
: "${KELVARN:=$root/build/kelvarn}"
: "${DEFGEN:=$root/build/tests/defgen/defgen}"
BUILD_CLEAN=$root/tests/support/build_clean.sh
export KELVARN DEFGEN BUILD_CLEAN
mkdir -p "$work"
results=$work/results.txt
: >"$results"

batch() { # FIRST COUNT
  seq "$1" $(($1 + $2 - 1)) | xargs -P "$jobs" -I{} sh "$here/check_one.sh" {} "$work" "$builds" >>"$results"
}

start=$(date +%s)
if [ "$seconds" -gt 0 ]; then
  next=$first
  while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
    batch "$next" $((jobs * 8))
    next=$((next + jobs * 8))
  done
else
  batch "$first" "$count"
fi

tried=$(wc -l <"$results")
accepted=$(grep -c '^accepted' "$results")
refused=$(grep -c '^refused' "$results")
faults=$(grep -c '^FAULT' "$results")
grep '^FAULT' "$results" | sort -n -k2
echo "definition files: $tried tried, $accepted accepted, $refused refused, $faults faulty ($(($(date +%s) - start)) s; builds: $builds)"
echo "$((accepted + refused)) passed, $faults failed"
[ "$faults" -eq 0 ]
