#!/usr/bin/env bash
# Side-by-side benchmark of kelvarn and protoc-c (the protobuf-c code
# generator) on equivalent generated inputs of 1,000 and 10,000 types (and
# 100,000 with --large). On all cores, and then pinned to one core (taskset -c
# 0, or --pin N), it runs several rounds; each round runs every size in turn,
# and each size both compilers and the file-system floor of kelvarn's output
# (fsfloor.c) one after another, in an order that turns with the round: a
# run that follows one which let go of much memory and many files gets
# memory the machine has just used, and on a virtual machine that hands
# unused memory back to its host such memory is written several times faster
# than memory new to the guest, so a fixed order favoured the program that
# followed the largest one at each size. It prints the median wall time and
# peak RSS of each with the ratio kelvarn / protoc-c, and then how each time
# grows from one size to the next: the median of the rounds' own ratios, so
# that the two sizes compared ran minutes apart at most, under the same load
# of a shared machine.
#
# usage: bench/compiler/run.sh [--large] [--runs N] [--sizes "N ..."]
#                              [--kelvarn PATH] [--pin CORE]
# --runs is the number of rounds. The inputs are written by gen_types.py
# beside this script.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
kelvarn="$root/build/kelvarn"
gen="$root/bench/compiler/gen_types.py"
runs=3
sizes="1000 10000"
pin_core=0
while [ $# -gt 0 ]; do
  case "$1" in
    --large) sizes="$sizes 100000" ;;
    --runs) runs="$2"; shift ;;
    --sizes) sizes="$2"; shift ;;
    --kelvarn) kelvarn="$2"; shift ;;
    --pin) pin_core="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

if [ ! -x "$kelvarn" ]; then
  echo "kelvarn not built: $kelvarn (run scripts/build.sh)" >&2
  exit 1
fi
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
missing=()
command -v protoc-c >/dev/null || missing+=(protobuf-c-compiler)
[ -x /usr/bin/time ] || missing+=(time)
command -v cc >/dev/null || missing+=(gcc)
command -v taskset >/dev/null || missing+=(util-linux)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run OUTFILE CMD...: runs CMD once in a fresh output directory $work/out and
# appends "seconds KiB" to OUTFILE.
run() {
  local record="$1"; shift
  rm -rf "$work/out"; mkdir "$work/out"
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  cat "$work/time" >>"$record"
}

# median COLUMN FILE
median() {
  sort -g -k"$1,$1" "$2" | awk -v c="$1" '{v[NR]=$c} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

# The file-system floor: the same files, of the same sizes, written as
# .tmp files on as many threads and renamed one after another, as kelvarn
# writes them, with no compiling at all. kelvarn writes two files per type
# into one directory, and what that costs grows with the directory; the
# floor shows how much.
cc -O2 -o "$work/fsfloor" "$root/bench/compiler/fsfloor.c" -lpthread

# floor RECORD THREADS SIZE PREFIX...: one run of the floor over kelvarn's
# files of that size.
floor() {
  local record="$1" threads="$2" n="$3"; shift 3
  rm -rf "$work/floor"; mkdir "$work/floor"
  "$@" "$work/fsfloor" "$work/floor" "$threads" <"$work/listing$n" >>"$record"
}

# The inputs, and the names and sizes of kelvarn's files for the floor, from
# one run of each size before the rounds.
for n in $sizes; do
  python3 "$gen" "$n" "$work/in$n"
  run /dev/null "$kelvarn" -o "$work/out" "$work/in$n/types.def"
  find "$work/out" -maxdepth 1 -type f -printf '%f %s\n' >"$work/listing$n"
done
rm -rf "$work/out"

printf '%-8s %-6s %10s %10s %6s %12s %12s %6s %8s\n' types cores kelvarn_s protoc-c_s ratio kelvarn_MiB \
  protoc-c_MiB ratio floor_s
: >"$work/rounds"
for pin in all one; do
  prefix=()
  threads=$(nproc)
  [ "$pin" = one ] && prefix=(taskset -c "$pin_core") && threads=1
  for n in $sizes; do : >"$work/k$n"; : >"$work/p$n"; : >"$work/f$n"; done
  for ((i = 0; i < runs; i++)); do
    for n in $sizes; do
      for ((s = 0; s < 3; s++)); do
        case $(((s + i) % 3)) in
          0) run "$work/k$n" "${prefix[@]}" "$kelvarn" -o "$work/out" "$work/in$n/types.def" ;;
          1) run "$work/p$n" "${prefix[@]}" protoc-c --c_out="$work/out" -I "$work/in$n" "$work/in$n/types.proto" ;;
          2) floor "$work/f$n" "$threads" "$n" "${prefix[@]}" ;;
        esac
      done
      # round, size, cores, and the three times of this round
      echo "$i $n $pin $(tail -n1 "$work/k$n" | cut -d' ' -f1) $(tail -n1 "$work/p$n" | cut -d' ' -f1)" \
        "$(tail -n1 "$work/f$n" | cut -d' ' -f1)" >>"$work/rounds"
    done
  done
  for n in $sizes; do
    ks=$(median 1 "$work/k$n"); ps=$(median 1 "$work/p$n")
    km=$(median 2 "$work/k$n"); pm=$(median 2 "$work/p$n")
    fs=$(median 1 "$work/f$n")
    awk -v n="$n" -v pin="$pin" -v ks="$ks" -v ps="$ps" -v km="$km" -v pm="$pm" -v fs="$fs" 'BEGIN {
      printf "%-8s %-6s %10.2f %10.2f %6.2f %12.1f %12.1f %6.2f %8.2f\n", n, pin, ks, ps, (ps > 0 ? ks / ps : 0),
        km / 1024, pm / 1024, (pm > 0 ? km / pm : 0), fs }'
  done
done

# How each time grows from one size to the next (1.0 = no growth): each
# round's ratio of the larger size's time to the smaller's, and their median.
echo
printf '%-16s %-6s %8s %8s %8s   %s\n' growth cores kelvarn protoc-c floor "kelvarn's rounds"
awk '{ key = $1 " " $3; if (key in n) { g = n[key] "->" $2 " " $3; if (!(g in seen)) { seen[g] = 1; order[++groups] = g }
         c = ++count[g]; gk[g, c] = $4 / k[key]; gp[g, c] = $5 / p[key]; gf[g, c] = $6 / f[key] }
       n[key] = $2; k[key] = $4; p[key] = $5; f[key] = $6 }
     function med(arr, g, c,    i, j, t, v) {
       for (i = 1; i <= c; i++) v[i] = arr[g, i]
       for (i = 2; i <= c; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
       return (c % 2) ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2 }
     END { for (o = 1; o <= groups; o++) { g = order[o]; split(g, part, " "); c = count[g]; list = ""
             for (i = 1; i <= c; i++) list = list sprintf(" %.1f", gk[g, i])
             printf "%-16s %-6s %8.1f %8.1f %8.1f  %s\n", part[1], part[2], med(gk, g, c), med(gp, g, c), med(gf, g, c), list } }' \
  "$work/rounds"
