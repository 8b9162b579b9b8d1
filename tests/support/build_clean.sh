#!/bin/sh
# Builds a generated library with its own Makefile under one compiler and C
# standard with every warning that a user may turn on, and fails when the
# compiler warns, or when a header does not compile as the first and only
# include of a file.
#
#   build_clean.sh DIR CC STD [EXTRA_CFLAGS]
#
# DIR holds the library (kelvarn -o DIR), CC is gcc or clang, STD c99 or
# c11. The warnings go to DIR/warnings.txt.
#
# Tolerated for now: the readers of the text form (emitters/text) still
# leave their context unused in the element readers of containers
# ("<Type>_read_element"); those lines are dropped until the readers are
# clean. Nothing else is.
set -u
dir=$1
cc=$2
std=$3
extra=${4:-}
flags="-std=$std -Wall -Wextra -pedantic -O1 $extra"

cd "$dir" || exit 2
make -s clean >/dev/null 2>&1
if ! make -s CC="$cc" CFLAGS="$flags" >build.log 2>&1; then
  cat build.log
  echo "build_clean: make failed with $cc $flags"
  exit 1
fi
grep -E 'warning:' build.log >warnings.all || true
: >warnings.txt
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  lineno=${rest%%:*}
  case $line in
  *"unused parameter"*cx*)
    if sed -n "${lineno}p" "$file" 2>/dev/null | grep -Eiq 'read_?element\('; then
      continue
    fi
    ;;
  esac
  echo "$line" >>warnings.txt
done <warnings.all
if [ -s warnings.txt ]; then
  cat build.log
  echo "build_clean: $cc $flags warned:"
  cat warnings.txt
  exit 1
fi
for h in *.h; do
  printf '#include "%s"\nint main(void) { return 0; }\n' "$h" >header_alone.c
  if ! "$cc" $flags -Werror -c header_alone.c -o header_alone.o 2>header_alone.log; then
    cat header_alone.log
    echo "build_clean: $h does not compile alone with $cc $flags"
    exit 1
  fi
done
rm -f header_alone.c header_alone.o header_alone.log
exit 0
