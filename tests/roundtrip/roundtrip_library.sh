#!/bin/sh
# The round-trip step of the definition-file generator (tests/defgen): for a
# definition file and its generated library, writes the round-trip program
# (kelvarn_roundtrip), builds library and program with one or more
# compilers and flags, and runs the program, which builds random values of
# every type and checks their text and TLV round trips.
#
#   roundtrip_library.sh DEFS.kv LIBDIR [kelvarn options...]
#
# ROUNDTRIP_BUILDS chooses the builds: "all" (default; gcc and clang, C99
# and C11, -O0 and -O2, under AddressSanitizer and UBSan with each
# compiler, and -m32, which runs where the system can execute it), or a
# number, which picks one of them (a seed), or "built CC STD": the library
# in LIBDIR is already built by CC under STD (as by build_clean.sh), and
# only the program is built against it. ROUNDTRIP_SIZE is the largest
# value in nodes (default 2000). ROUNDTRIP_DEPTH, when set, also checks
# values nested that deep (a tenth of it through lists), absent lists and
# strings, and values that hold themselves; the sanitized builds do it in a
# thread with a small stack, at a tenth of the depth. ROUNDTRIP_READ_WORK=1
# also checks the reader's work against the texts' lengths (the program's
# RT_READ_WORK). ROUNDTRIP_TOOL names kelvarn_roundtrip.
# The library's directory is left as it was; the builds go to directories
# beside it. Prints one line per build, the program's last line, and ends
# with status 1 at the first build or round trip that failed.
set -u
defs=$1
lib=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
: "${ROUNDTRIP_TOOL:=$root/build/kelvarn_roundtrip}"
: "${ROUNDTRIP_BUILDS:=all}"
: "${ROUNDTRIP_SIZE:=2000}"
work=$(dirname "$lib")/roundtrip
sanitize="-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"

# compiler, standard, flags; the sanitized builds run smaller values.
builds="gcc c99 -O0
gcc c11 -O2
clang c99 -O2
clang c11 -O0
gcc c11 san
clang c99 san
gcc c99 -O2 -m32"
case $ROUNDTRIP_BUILDS in
all) ;;
built\ *) builds="${ROUNDTRIP_BUILDS#built } built" ;;
*) builds=$(echo "$builds" | sed -n "$((ROUNDTRIP_BUILDS % $(echo "$builds" | wc -l) + 1))p") ;;
esac

rm -rf "$work"
mkdir -p "$work"
"$ROUNDTRIP_TOOL" "$@" "$defs" >"$work/roundtrip.c" 2>"$work/tool.err" || {
  cat "$work/tool.err"
  echo "roundtrip_library: kelvarn_roundtrip failed"
  exit 1
}

echo "$builds" | while read -r cc std flags more; do
  size=$ROUNDTRIP_SIZE
  run=
  checks=
  [ -n "${ROUNDTRIP_DEPTH:-}" ] && checks="-d $ROUNDTRIP_DEPTH -n -c"
  if [ "$flags" = san ]; then
    flags=$sanitize
    size=$((size / 4 + 1))
    [ -n "$checks" ] && checks="-t $checks"
  fi
  flags="$flags ${more:-}"
  name="$cc $std $flags"
  dir=$work/build
  rm -rf "$dir"
  : >"$work/make.log"
  if [ "$flags" = "built " ]; then
    dir=$lib
    flags=-O0
  else
    cp -r "$lib" "$dir"
    # shellcheck disable=SC2086 # the flags are words
    if ! make -s -C "$dir" clean >/dev/null 2>&1 || ! make -s -C "$dir" CC="$cc" CFLAGS="-std=$std $flags" >"$work/make.log" 2>&1; then
      tail -20 "$work/make.log"
      echo "roundtrip_library: $name: the library's build failed"
      exit 1
    fi
  fi
  [ "${ROUNDTRIP_READ_WORK:-0}" = 1 ] && flags="$flags -DRT_READ_WORK=1"
  # shellcheck disable=SC2086 # the flags are words
  if ! $cc -std="$std" -Wall -Wextra -Werror $flags -pthread -I "$dir" -o "$work/roundtrip" "$work/roundtrip.c" "$dir/generated.a" \
    >>"$work/make.log" 2>&1; then
    tail -20 "$work/make.log"
    echo "roundtrip_library: $name: the build failed"
    exit 1
  fi
  case $flags in
  *-m32*) run="sh $root/tests/support/run_or_skip.sh" ;;
  esac
  # shellcheck disable=SC2086 # run is a command or nothing, checks are words
  (ulimit -s 8192 && ASAN_OPTIONS=detect_leaks=0 $run "$work/roundtrip" $checks "${ROUNDTRIP_SEED:-1}" "$size") >"$work/run.log" 2>&1
  status=$?
  if [ $status -eq 77 ]; then
    echo "$name: built, not run ($(tail -1 "$work/run.log"))"
    continue
  fi
  if [ $status -ne 0 ]; then
    tail -20 "$work/run.log"
    echo "roundtrip_library: $name: the round trip failed (status $status)"
    exit 1
  fi
  echo "$name: $(tail -1 "$work/run.log")"
done || exit 1
rm -rf "$work"
exit 0
