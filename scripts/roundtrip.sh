#!/usr/bin/env bash
# Checks the round trips of random values for as long as asked:
#
#   scripts/roundtrip.sh [SECONDS [SIZE [definitions.kv [kelvarn options...]]]]
#
# Builds kelvarn and kelvarn_roundtrip in build/ when missing, generates the
# library of the definitions (default tests/roundtrip/every.kv), writes the
# round-trip program, builds both plainly (-O2) and under the address and
# undefined-behaviour sanitizers (clang when present), and runs them on one
# seed after another for SECONDS (default 600), the plain program at sizes up
# to SIZE nodes (default 1000000, texts of tens of MB), the sanitized one at a
# tenth of it. Each seed also checks values nested DEPTH levels deep (default
# 1000000; a tenth of it through lists, in a thread with a 256 KiB stack and
# under the sanitizers), absent lists and strings, and values that hold
# themselves: ROUNDTRIP_CHECKS replaces those options of the program ("" for
# none). The first failure stops the run with its seed; the work folder
# (build/roundtrip, or $ROUNDTRIP_WORK) keeps the library and the programs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
size="${2:-1000000}"
defs="${3:-$root/tests/roundtrip/every.kv}"
shift $(( $# >= 3 ? 3 : $# ))
work="${ROUNDTRIP_WORK:-$root/build/roundtrip}"
checks="${ROUNDTRIP_CHECKS--d 1000000 -n -c}"

if [ ! -x "$root/build/kelvarn" ] || [ ! -x "$root/build/kelvarn_roundtrip" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j4 --target kelvarn kelvarn_roundtrip
fi
cc=gcc
command -v clang >/dev/null && cc=clang
sanitize="-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"

rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$root/build/kelvarn" "$@" -o lib "$defs" 2>/dev/null
"$root/build/kelvarn_roundtrip" "$@" "$defs" > roundtrip.c
cp -r lib lib-sanitized
make -s -C lib CFLAGS="-O2 -g" >/dev/null
make -s -C lib-sanitized CC="$cc" CFLAGS="$sanitize" >/dev/null
gcc -std=c99 -O2 -g -pthread -I lib -o roundtrip roundtrip.c lib/generated.a
"$cc" -std=c99 $sanitize -pthread -I lib-sanitized -o roundtrip-sanitized roundtrip.c lib-sanitized/generated.a

ulimit -s 8192
end=$(( $(date +%s) + seconds ))
seed=1
while [ "$(date +%s)" -lt "$end" ]; do
  # shellcheck disable=SC2086 # the checks are words
  ./roundtrip $checks "$seed" "$size" || { echo "roundtrip.sh: failed at seed $seed (plain, size $size)"; exit 1; }
  if [ -n "$checks" ]; then
    # shellcheck disable=SC2086
    ./roundtrip -t $checks "$seed" 1 || { echo "roundtrip.sh: failed at seed $seed (small stack)"; exit 1; }
  fi
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=0 ./roundtrip-sanitized ${checks:+-t} $checks "$seed" $(( size / 10 > 0 ? size / 10 : 1 )) ||
    { echo "roundtrip.sh: failed at seed $seed (sanitized, size $(( size / 10 )))"; exit 1; }
  seed=$(( seed + 1 ))
done
echo "roundtrip.sh: seeds 1 to $(( seed - 1 )) held"
