# Sourced by the benchmark scripts: the compiler they use (KELVARN, or
# build/kelvarn of the repository at $root, built when missing) in $kelvarn,
# and a scratch folder in $work, removed at exit unless BENCH_KEEP=1.
kelvarn="${KELVARN:-$root/build/kelvarn}"
if [ ! -x "$kelvarn" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j4 --target kelvarn
fi
work="$(mktemp -d)"
[ "${BENCH_KEEP:-0}" = 1 ] && echo "scratch folder: $work" || trap 'rm -rf "$work"' EXIT
