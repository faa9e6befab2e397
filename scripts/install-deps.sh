#!/usr/bin/env bash
# Installs what building, running and testing Tarifix needs on Debian, when it is missing. Run as root.
# With package names as arguments, installs those instead (scripts/windows.sh names what the Windows build needs).
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation xvfb xauth clang-format
    imagemagick xdotool xclip openbox libbenchmark-dev pkgconf libxcb1-dev time gnuplot-nox python3 clang
    libclang-rt-14-dev ccache dpkg-dev file)
(($#)) && packages=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
