#!/usr/bin/env bash
# Builds and runs one libFuzzer target of the generated library.
#
#   scripts/fuzz.sh NAME [SECONDS]
#
# fuzz/NAME/defs.kv is compiled with kelvarn into a library; the library's C
# files and fuzz/NAME/fuzz.c (which defines LLVMFuzzerTestOneInput) are built
# with clang under libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and the fuzzer runs for SECONDS (default 60) on a scratch copy of
# fuzz/NAME/corpus, so the corpus kept in the repository stays small. Inputs
# that crash are left in the work folder (build/fuzz/NAME/, or $FUZZ_WORK).
# $KELVARN names the compiler (default build/kelvarn), $CLANG the C compiler
# (default clang). An input that runs longer than $FUZZ_TIMEOUT seconds
# (default 10) is a failure, as a crash is. Extra arguments after SECONDS go
# to the fuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:?usage: scripts/fuzz.sh NAME [SECONDS] [fuzzer options...]}"
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : 1 ))
src="$root/fuzz/$name"
kelvarn="${KELVARN:-$root/build/kelvarn}"
clang="${CLANG:-clang}"
work="${FUZZ_WORK:-$root/build/fuzz/$name}"

for f in "$src/defs.kv" "$src/fuzz.c"; do
  [ -f "$f" ] || { echo "fuzz.sh: missing $f" >&2; exit 2; }
done
[ -x "$kelvarn" ] || { echo "fuzz.sh: no compiler at $kelvarn (build first)" >&2; exit 2; }

rm -rf "$work"
mkdir -p "$work/corpus"
"$kelvarn" -o "$work/lib" "$src/defs.kv"
# The engine packs tenured objects at their own size, so the alignment check
# is left out; every other check of both sanitizers stays on and is fatal.
"$clang" -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize=alignment -fno-sanitize-recover=all \
  -I "$work/lib" -o "$work/fuzzer" "$src/fuzz.c" "$work"/lib/*.c
if [ -d "$src/corpus" ]; then cp -r "$src/corpus/." "$work/corpus/"; fi
cd "$work"
# The collector keeps its pools for the whole run by design; leaks are not
# what this looks for.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
  ./fuzzer -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -print_final_stats=1 -artifact_prefix="$work/" "$@" corpus
