#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in build/fuzz and runs
# each on its corpus in fuzz/corpus/<target>/ for a bounded time, two at a time.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]      (default: 15 seconds, every target)
# FUZZ_SEED fixes libFuzzer's seed (the test command's short run uses one, so that it explores the same inputs on
# every run and its verdict does not change by chance); unset, every run starts from a new random seed.
# New inputs go to build/fuzz/work/<target>/, never into the tree; a finding is saved in build/fuzz/findings/<target>/
# and fails the run. See fuzz/README.md for keeping a finding as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
all=(farequote pricing storedfare booking ttireply cityreply inifile scenario ttiroundtrip farecheck)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
parallel=${FUZZ_PARALLEL:-2}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARIFIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

pids=()
names=()
failed=()
stop_all() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop_all EXIT

# Waits for the oldest running target and records whether it failed.
reap() {
    local pid=${pids[0]} name=${names[0]}
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    if wait "$pid"; then
        echo "   $name: $(grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "build/fuzz/logs/$name.log" | tail -1)"
    else
        echo "!! $name: FINDING, see build/fuzz/logs/$name.log and build/fuzz/findings/$name/"
        grep -E '^\*\*\* property|^SUMMARY|runtime error' "build/fuzz/logs/$name.log" | head -5 || true
        failed+=("$name")
    fi
}

mkdir -p build/fuzz/logs
for name in "${targets[@]}"; do
    while ((${#pids[@]} >= parallel)); do
        reap
    done
    work=build/fuzz/work/$name
    mkdir -p "$work" "build/fuzz/findings/$name"
    # The hard bound (timeout) ends a target that does not stop by itself, e.g. on a hang inside a run.
    timeout --signal=KILL $((seconds + 120)) "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" \
        -seed="${FUZZ_SEED:-0}" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -dict=fuzz/fuzz.dict -artifact_prefix="build/fuzz/findings/$name/" "$work" "fuzz/corpus/$name" \
        >"build/fuzz/logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
    echo "-> $name ($seconds s)"
done
while ((${#pids[@]})); do
    reap
done
trap - EXIT

if ((${#failed[@]})); then
    echo "Fuzz findings in: ${failed[*]}"
    exit 1
fi
echo "Fuzz targets ran clean: ${targets[*]}"
