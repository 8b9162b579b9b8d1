#!/usr/bin/env bash
# Installs the Debian packages that kelvarn needs, when they are missing:
#
#   scripts/deps.sh [compiler] [test]
#
# compiler: building kelvarn and a generated library with its Makefile
# (CMake, make, gcc, g++); test: what the tests, the sanitizer build, the
# benchmarks and the layout check need besides (clang 14 with its sanitizer
# runtimes, clang-format and the lld linker, GoogleTest, Google Benchmark,
# valgrind, and the 32-bit toolchain and qemu-i386 on amd64). Without a
# group, both.
set -euo pipefail
[ $# -gt 0 ] || set -- compiler test
packages=()
for group in "$@"; do
  case "$group" in
    compiler) packages+=(cmake g++ gcc make) ;;
    test)
      packages+=(clang clang-14 clang-format-14 libclang-rt-14-dev lld libgtest-dev libgmock-dev libbenchmark-dev valgrind)
      if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then packages+=(gcc-multilib qemu-user); fi
      ;;
    *) echo "deps.sh: unknown group $group (compiler, test)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
