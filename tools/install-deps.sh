#!/usr/bin/env bash
# Installs, from Debian's packages only, what building, playing and testing the engine needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libfreeimage-dev zlib1g-dev libgl-dev libglu1-mesa-dev
          libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev bison flex xvfb xauth clang libclang-rt-dev
          libfreetype-dev fonts-dejavu-core libegl1 libegl-mesa0 libavcodec-dev libavformat-dev
          libswscale-dev libswresample-dev libavutil-dev libpango1.0-dev libcairo2-dev
          libfontconfig-dev fonts-noto-core liblua5.4-dev lua5.4
          libassimp-dev munge slurmctld slurmd slurm-client)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
