#!/bin/sh
# Runs the engine's bit-vector self-test: it passes when the program ends
# normally after its final line "GC_bitvector TEST OK". Its progress lines go
# to a temporary file, of which the last two are shown. A program this
# system cannot execute directly (the shell reports 126) runs under qemu-i386
# where that is installed, and is skipped (77) otherwise.
tmp=$(mktemp) || exit 1
"$@" > "$tmp"
rc=$?
if [ "$rc" -eq 126 ] && command -v qemu-i386 >/dev/null 2>&1; then
  qemu-i386 "$@" > "$tmp"
  rc=$?
fi
if [ "$rc" -eq 126 ]; then
  rm -f "$tmp"
  echo "skipped: $1 cannot be executed on this system"
  exit 77
fi
tail -n 2 "$tmp"
last=$(tail -n 1 "$tmp")
rm -f "$tmp"
[ "$rc" -eq 0 ] && [ "$last" = "GC_bitvector TEST OK" ]
