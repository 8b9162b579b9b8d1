#!/usr/bin/env bash
# Installs the Debian packages that building and testing kelvarn need, when
# they are missing.
set -euo pipefail
packages=(cmake g++ gcc make clang clang-14 clang-format-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev valgrind)
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then packages+=(gcc-multilib qemu-user); fi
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
