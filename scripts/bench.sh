#!/usr/bin/env bash
# Runs every benchmark of Tarifix: installs what is missing, builds Release in build/bench, runs the logic
# benchmarks (Google Benchmark), the host round trips per bundled scenario and the start-up comparison on a private
# Xvfb display, writes the JSON results to build/bench/results/ and the plot of parse time against segment count to
# docs/parse-time.png. Asserts nothing: the figures are read, not judged. A few minutes on an idle 2-core machine,
# much longer on a loaded one. Options are passed to the logic benchmarks (--benchmark_filter=FareQuote, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/bench
results=$build/results
mkdir -p "$results"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarifix bench_logic bench_roundtrips bench_bare_form bench_startup
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

echo "== Machine"
{
    date -u '+%Y-%m-%d %H:%M UTC'
    lscpu | grep -E '^(Model name|CPU\(s\)|Thread|Core|Socket|CPU max MHz|L2|L3)' || true
    echo "nproc: $(nproc)"
    free -h | head -2
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$results/machine.txt"

echo "== Logic (Google Benchmark, median of 5 repetitions)"
"$build/bench/bench_logic" --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/logic.json" --benchmark_out_format=json "$@"

echo "== Host round trips per bundled scenario"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_roundtrips" --json "$results/roundtrips.json" | tee "$results/roundtrips.md"

echo "== Start-up to the first map on Xvfb: A = the tool on the sample scenario, B = the bare Qt program"
display=""
for n in $(seq 90 199); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        display=$n
        break
    fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$results/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
unset TARIFIX_SCENARIO TARIFIX_TERMINAL_SOCKET
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$build/bench/bench_startup" --pairs 12 --memory-pairs 3 \
    --json "$results/startup.json" "$build/app/tarifix" "$build/bench/bench_bare_form"

echo "== Plot"
python3 - "$results/logic.json" "$results/parse-time.dat" <<'PY'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median" or "/segments:" not in b["run_name"]:
        continue
    name, segments = b["run_name"].split("/segments:")
    if name in ("BM_FareQuoteDisplay", "BM_ExtractFareRecord"):
        rows.setdefault(int(segments), {})[name] = b["cpu_time"]
with open(sys.argv[2], "w") as out:
    out.write("# segments  fare-quote parse (us CPU)  extraction (us CPU)\n")
    for segments in sorted(rows):
        r = rows[segments]
        out.write(f"{segments} {r.get('BM_FareQuoteDisplay', 'NaN')} {r.get('BM_ExtractFareRecord', 'NaN')}\n")
PY
gnuplot <<GP
set terminal pngcairo size 800,500 font "Liberation Sans,10"
set output "docs/parse-time.png"
set title "Fare-quote display: CPU time against segment count (median of 5, Release)"
set xlabel "segments in the fare-quote display"
set ylabel "microseconds (CPU)"
set key top left
set grid
set xrange [0:25]
set yrange [0:*]
plot "$results/parse-time.dat" using 1:2 with linespoints pt 7 title "FareQuoteDisplayParser::Parse", \
     "" using 1:3 with linespoints pt 5 title "Common::ExtractFareRecord", \
     50 with lines dt 2 lc rgb "red" title "target for 24 segments: 50 us"
GP
echo "Results in $results/, plot in docs/parse-time.png"
