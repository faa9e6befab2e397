#!/usr/bin/env bash
# Installs what is missing, builds Tarifix and the training terminal, and starts the terminal on the simulated host
# (a scenario file or bundled name as argument; the sample booking by default). Its local command !tarifix starts
# the tool, which needs a display; without one: xvfb-run -a bash scripts/terminal.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target tarifix tarifix-terminal
exec build/release/terminal/tarifix-terminal "$@"
