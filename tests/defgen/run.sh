#!/bin/sh
# Generates definition files from consecutive seeds and checks each one
# (check_one.sh): a file kelvarn refuses must be one the generator meant to
# clash, refused with a position and with nothing written; a file it
# accepts must give a library that builds without a warning under gcc and
# clang, C99 and C11 (-Wall -Wextra -pedantic), every header compiling
# alone, and whose random values of every type come back equal through the
# text form and the TLV codec (tests/roundtrip/roundtrip_library.sh).
#
#   run.sh [--seed FIRST] [--count N | --seconds S] [--jobs J] [--all-builds]
#          [--work DIR] [--size NODES] [--depth LEVELS]
#          [--roundtrip COMMAND | --no-roundtrip] [--late] [--read-work]
#
# By default 200 files from seed 1 on all processors, each library built
# with one of the four compiler and standard pairs and its values
# round-tripped in one way (plain or sanitized, gcc or clang, C99 or C11,
# -O0 or -O2, -m32), both chosen by the seed; --all-builds builds each with
# all four pairs and round-trips it in every way. --size is the largest
# random value in nodes (default 2000). --depth is the nesting of the deep
# values checked of every type that nests, a tenth of it through lists, with
# absent lists and strings and values that hold themselves (default 1000,
# past the levels that the printers and codecs handle by direct calls; 0
# leaves these checks out). --late draws families of alternatives that share
# a beginning and part later (defgen --late). --read-work also checks that
# every read of a type whose text the compiler does not warn about works
# within a fixed multiple of its text's length (the reader's work count).
# --seconds runs batches until the
# time is up. Faulty files stay in the work directory (default
# /tmp/kelvarn-defgen). Ends with a summary: the files tried, accepted and
# refused, the values checked, the text round trips counted apart (of types
# whose text kelvarn warned cannot tell some values apart) and kelvarn's
# warnings by kind; then "N passed, M failed". The status is 1 when any
# file was faulty.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
first=1
count=200
seconds=0
jobs=$(nproc)
builds=one
work=/tmp/kelvarn-defgen
roundtrip="sh $root/tests/roundtrip/roundtrip_library.sh"
while [ $# -gt 0 ]; do
  case $1 in
  --seed) first=$2; shift 2 ;;
  --count) count=$2; shift 2 ;;
  --seconds) seconds=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --all-builds) builds=all; shift ;;
  --work) work=$2; shift 2 ;;
  --size) ROUNDTRIP_SIZE=$2; export ROUNDTRIP_SIZE; shift 2 ;;
  --depth) ROUNDTRIP_DEPTH=$2; shift 2 ;;
  --roundtrip) roundtrip=$2; shift 2 ;;
  --no-roundtrip) roundtrip=; shift ;;
  --late) DEFGEN_LATE=--late; export DEFGEN_LATE; shift ;;
  --read-work) ROUNDTRIP_READ_WORK=1; export ROUNDTRIP_READ_WORK; shift ;;
  *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
: "${ROUNDTRIP_DEPTH:=1000}"
[ "$ROUNDTRIP_DEPTH" = 0 ] && ROUNDTRIP_DEPTH=
export ROUNDTRIP_DEPTH
: "${KELVARN:=$root/build/kelvarn}"
: "${DEFGEN:=$root/build/tests/defgen/defgen}"
BUILD_CLEAN=$root/tests/support/build_clean.sh
KELVARN_ROUNDTRIP=$roundtrip
export KELVARN DEFGEN BUILD_CLEAN KELVARN_ROUNDTRIP
mkdir -p "$work"
results=$work/results.txt
: >"$results"
: >"$work/warnings.txt"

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
# "accepted SEED values V apart A warned W"
awk '/^accepted/ { v += $4; a += $6; if ($8 > 0) w++; if ($6 > 0) f++ }
     END { printf "round trips: %d values checked; %d text round trips counted apart, in %d files; %d accepted files warned about\n", v, a, f, w }' "$results"
# The warnings by kind: without position, seed and the names they give.
if [ -s "$work/warnings.txt" ]; then
  echo "warnings by kind (files):"
  sed -E 's/^[0-9]+ "[^"]*" \(line [0-9]+, column [0-9]+\): warning: the text of [^ ]+ //
          s/[A-Za-z_][A-Za-z0-9_-]*[0-9_][A-Za-z0-9_-]*/N/g
          s/fields [^ ]+ and [^ ]+/fields N and N/; s/where [^ ]+ holds/where N holds/' "$work/warnings.txt" |
    sort | uniq -c | sort -rn
fi
echo "$((accepted + refused)) passed, $faults failed"
[ "$faults" -eq 0 ]
