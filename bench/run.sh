#!/usr/bin/env bash
# Runs the benchmarks of the generated library against their references:
#   bench/run.sh [codec|text|all]   (default all: codec and text)
#   bench/run.sh heap [tree|gcbench|steady|all] [largest log2 size]
# codec: the TLV encoders and decoders against protobuf-c; text: the
# printers and readers against a plain snprintf/strtoll printer and reader
# of the same text, and the reader against the printer and the TLV decoder
# on syntax trees of bench/text/ast.kv from about 1 KB to about 100 MB of
# text, with the page faults of each, and on the texts of bench/text/adversarial.kv
# that a reader going back into what it read could read in exponential time
# (with the expression of bare integer leaves, "(" against "<", in time and
# memory per node, and the time per byte of the families whose alternatives
# part late, at growing sizes); heap: the memory
# engine on large live heaps against libgc (bench/memory/bench_heap.c, the
# library of bench/memory/heap.kv).
# Installs the reference's Debian packages when missing, builds kelvarn when
# build/kelvarn is missing, generates the library into a scratch folder and
# builds everything at -O2. ENGINE_BEFORE names another GCengine.c (say
# the one of an older revision): heap then builds the library a second time
# with it and prints its figures beside, from the same rounds.
# BENCH_ROUNDS, BENCH_MIN_SECONDS and BENCH_BUDGET tune the runs (see
# bench/common/measure.h); KELVARN names another compiler binary (say an
# older build, for figures before a change); BENCH_KEEP=1 keeps the scratch
# folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"

need=()
deps=(libprotobuf-c-dev protobuf-c-compiler make gcc)
[ "$what" = heap ] && deps=(libgc-dev make gcc)
for p in "${deps[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

. "$root/bench/common/kelvarn.sh"
if [ "$what" = heap ]; then
  # lib: the library as generated; before: the same with ENGINE_BEFORE's engine
  build_heap() {
    make -s -C "$work/$1" CFLAGS="-O2 -g" >/dev/null 2>&1
    cc -O2 -g -std=gnu11 -pthread -I "$work/$1" -I "$root/bench/common" -o "$work/bench_heap_$1" \
      "$root/bench/memory/bench_heap.c" "$work/$1/generated.a" -lgc
  }
  "$kelvarn" -o "$work/lib" "$root/bench/memory/heap.kv" 2>/dev/null
  build_heap lib
  before=""
  if [ -n "${ENGINE_BEFORE:-}" ]; then
    cp -r "$work/lib" "$work/before"
    make -s -C "$work/before" clean
    cp "$ENGINE_BEFORE" "$work/before/GCengine.c"
    build_heap before
    before="$work/bench_heap_before"
  fi
  BENCH_BEFORE="$before" "$work/bench_heap_lib" "${2:-all}" ${3:+"$3"}
  exit 0
fi
"$kelvarn" -o "$work/lib" "$root/bench/codec/bench.kv" 2>/dev/null
make -s -C "$work/lib" CFLAGS="-O2 -g" >/dev/null 2>&1
cflags=(-O2 -g -std=gnu11 -pthread -I "$work/lib" -I "$root/bench/common")

if [ "$what" = codec ] || [ "$what" = all ]; then
  (cd "$work" && protoc-c --proto_path="$root/bench/codec" --c_out=. bench.proto)
  cc "${cflags[@]}" -I "$work" -o "$work/bench_codec" "$root/bench/codec/bench_codec.c" "$work/bench.pb-c.c" \
    "$work/lib/generated.a" -lprotobuf-c
  "$work/bench_codec"
fi
if [ "$what" = text ] || [ "$what" = all ]; then
  [ "$what" = all ] && echo
  cc "${cflags[@]}" -o "$work/bench_text" "$root/bench/text/bench_text.c" "$work/lib/generated.a"
  "$work/bench_text"
  # Syntax trees of bench/text/ast.kv, from about 1 KB to about 100 MB of text.
  echo
  "$kelvarn" -o "$work/ast" "$root/bench/text/ast.kv" 2>/dev/null
  make -s -C "$work/ast" CFLAGS="-O2 -g" >/dev/null 2>&1
  cc -O2 -g -std=gnu11 -I "$work/ast" -I "$root/bench/common" -o "$work/bench_ast" "$root/bench/text/bench_ast.c" \
    "$work/ast/generated.a"
  "$work/bench_ast" "$root/bench/text/ast.kv"
  # The reader on its adversarial families (bench/text/adversarial.kv).
  echo
  "$kelvarn" -o "$work/adversarial" "$root/bench/text/adversarial.kv" 2>/dev/null
  make -s -C "$work/adversarial" CFLAGS="-O2 -g" >/dev/null 2>&1
  cc -O2 -g -std=gnu11 -I "$work/adversarial" -I "$root/bench/common" -o "$work/bench_adversarial" \
    "$root/bench/text/bench_adversarial.c" "$work/adversarial/generated.a"
  "$work/bench_adversarial"
fi
