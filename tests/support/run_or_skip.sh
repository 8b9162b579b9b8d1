#!/bin/sh
# Runs a test program built for another word size. When this system cannot
# execute it directly (the shell reports 126), it runs under qemu-i386 where
# that is installed, and is skipped (77) otherwise.
"$@"
rc=$?
if [ "$rc" -eq 126 ]; then
  if command -v qemu-i386 >/dev/null 2>&1; then
    exec qemu-i386 "$@"
  fi
  echo "skipped: $1 cannot be executed on this system"
  exit 77
fi
exit "$rc"
