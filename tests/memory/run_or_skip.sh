#!/bin/sh
# Runs a test program built for another word size; when this system cannot
# execute it at all (the shell reports 126), the test is skipped (77).
"$@"
rc=$?
if [ "$rc" -eq 126 ]; then
  echo "skipped: $1 cannot be executed on this system"
  exit 77
fi
exit "$rc"
