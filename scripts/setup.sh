#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail
# cups-daemon, cups-client and cups-core-drivers (its copying filter) give the print-queue
# test a print scheduler of its own (the test starts cupsd itself, on a private socket).
packages=(build-essential make cmake pkg-config libncurses-dev libasound2-dev libjack-jackd2-dev
          jackd2 libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux
          alsa-utils ncurses-term libcups2-dev clang libclang-rt-dev
          cups-daemon cups-client cups-core-drivers)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
