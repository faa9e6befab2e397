#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite twice: once as it is, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the fuzz targets with clang and runs each for a
# bounded time (fuzz/README.md). Widgets run on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== Build and test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

echo "== Build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARIFIX_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== Fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), 15 seconds each"
FUZZ_SEED=1 bash scripts/fuzz.sh 15
