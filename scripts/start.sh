#!/usr/bin/env bash
# Installs what is missing, builds Tarifix and starts it on the embedded simulated host with the sample booking.
# Without a display: xvfb-run -a bash scripts/start.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target tarifix
if [[ "$(uname -s)" == Linux && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    cat >&2 <<'MSG'
Tarifix is built (build/release/app/tarifix), but there is no display to open its window on.
Start it on a virtual display instead:   xvfb-run -a bash scripts/start.sh
or from a desktop session, or over ssh -X, run this command again.
MSG
    exit 2
fi
exec build/release/app/tarifix "$@"
