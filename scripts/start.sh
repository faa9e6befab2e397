#!/usr/bin/env bash
# Installs what is missing, builds Tarifix and starts it on the embedded simulated host with the sample booking.
# Without a display: xvfb-run -a bash scripts/start.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target tarifix
exec build/release/app/tarifix "$@"
