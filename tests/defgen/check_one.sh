#!/bin/sh
# Checks one generated definition file (see run.sh): generates it from SEED
# in WORK/SEED/, runs kelvarn on it and compares the verdict with the
# generator's, and builds an accepted library.
#
#   check_one.sh SEED WORK BUILDS
#
# BUILDS is "all" (gcc and clang, C99 and C11) or "one" (one of the four,
# chosen by the seed). Prints one line: "accepted SEED", "refused SEED" or
# "FAULT SEED <what>"; a faulty file's directory is kept, others removed.
# KELVARN, DEFGEN and BUILD_CLEAN name the programs; KELVARN_ROUNDTRIP, when
# set, is the round-trip step (below); DEFGEN_LATE, when set, is given to
# the generator (--late).
set -u
seed=$1
work=$2
builds=$3
dir=$work/$seed
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 2

# One line of printable characters, whatever the message holds.
fault() {
  printf 'FAULT %s %s' "$seed" "$*" | tr '\n' ' ' | tr -c '[:print:]' '?'
  echo
  exit 0
}

# shellcheck disable=SC2086 # an option or nothing
expected=$("$DEFGEN" "$seed" d.kv ${DEFGEN_LATE:-}) || fault "the generator failed"
# shellcheck disable=SC2046 # one option per line, none with blanks
"$KELVARN" $(cat d.args) -o lib d.kv >kelvarn.out 2>kelvarn.err
status=$?
case $expected in
refuse*)
  [ $status -eq 1 ] || fault "accepted, expected: $expected"
  grep -Eq '^"d\.kv" \(line [0-9]+, column [0-9]+\): ' kelvarn.out || fault "refused without a position"
  grep -q '^Stop Compilation at: ' kelvarn.out || fault "refused without the step"
  [ -z "$(ls -A lib 2>/dev/null)" ] || fault "refused but wrote files"
  echo "refused $seed"
  cd "$work" && rm -rf "$dir"
  exit 0
  ;;
esac
[ $status -eq 0 ] || fault "refused: $(head -3 kelvarn.out | tr '\n' ' ')"

# All four pairs of compiler and standard with the optimizer (whose flow
# analysis finds more warnings), or one pair chosen by the seed, quickly.
if [ "$builds" = all ]; then
  set -- "gcc c99 -O2" "gcc c11 -O2" "clang c99 -O2" "clang c11 -O2"
else
  case $((seed / 4 % 4)) in
  0) set -- "gcc c99 -O0" ;;
  1) set -- "clang c11 -O0" ;;
  2) set -- "gcc c11 -O0" ;;
  *) set -- "clang c99 -O0" ;;
  esac
fi
for build in "$@"; do
  # shellcheck disable=SC2086 # compiler, standard and flags
  sh "$BUILD_CLEAN" lib $build >build.out 2>&1 || fault "$build: $(tail -3 build.out | tr '\n' ' ')"
done

# The round-trip step: a command that is given the definition file, the
# library's directory and kelvarn's options, builds random values of every
# type against the library and round-trips them (text and TLV, plain and
# under the sanitizers), ending with status 0 when all came back equal. It
# learns the seed, and which builds to make, from ROUNDTRIP_SEED and
# ROUNDTRIP_BUILDS (tests/roundtrip/roundtrip_library.sh).
values=0
apart=0
if [ -n "${KELVARN_ROUNDTRIP:-}" ]; then
  ROUNDTRIP_SEED=$seed
  # Quickly: three files in four against the library just built, the
  # fourth in one of the round-trip step's own builds (sanitized, -O2,
  # -m32), chosen by the seed.
  if [ "$builds" = all ]; then
    ROUNDTRIP_BUILDS=all
  elif [ $((seed % 4)) -ne 1 ]; then
    ROUNDTRIP_BUILDS="built ${1% *}"
  else
    ROUNDTRIP_BUILDS=$((seed / 4))
  fi
  export ROUNDTRIP_SEED ROUNDTRIP_BUILDS
  # shellcheck disable=SC2046,SC2086
  $KELVARN_ROUNDTRIP d.kv lib $(cat d.args) >roundtrip.out 2>&1 || fault "round trip: $(tail -3 roundtrip.out | tr '\n' ' ')"
  # "roundtrip: N values checked (...), M text round trips counted apart"
  values=$(sed -n 's/.*roundtrip: \([0-9]*\) values checked.*/\1/p' roundtrip.out | awk '{s += $1} END {print s + 0}')
  apart=$(sed -n 's/.* \([0-9]*\) text round trips counted apart.*/\1/p' roundtrip.out | awk '{s += $1} END {print s + 0}')
fi
warned=$(grep -c ': warning: ' kelvarn.err)
grep ': warning: ' kelvarn.err | sed "s/^/$seed /" >>"$work/warnings.txt"
echo "accepted $seed values $values apart $apart warned $warned"
cd "$work" && rm -rf "$dir"
exit 0
