#!/bin/sh
# Runs the engine's bit-vector self-test: it passes when the program ends
# normally after its final line "GC_bitvector TEST OK". Its progress lines go
# to a temporary file, of which the last two are shown. The command may be
# tests/support/run_or_skip.sh with the program; its skip (77) is passed on.
tmp=$(mktemp) || exit 1
"$@" > "$tmp"
rc=$?
if [ "$rc" -eq 77 ]; then
  cat "$tmp"
  rm -f "$tmp"
  exit 77
fi
tail -n 2 "$tmp"
last=$(tail -n 1 "$tmp")
rm -f "$tmp"
[ "$rc" -eq 0 ] && [ "$last" = "GC_bitvector TEST OK" ]
