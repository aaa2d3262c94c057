#!/usr/bin/env bash
# Builds and runs the run front end's benchmarks, which print their figures:
#   the native Linux benchmark (build/linux), with the first-trace rows of two programs with
#   much debug data (bench/large_debug_data), and
#   the Windows build's side (build/windows) under Wine, when the MinGW-w64 compiler and Wine
#   are installed (tools/install-deps.sh); given the native floor's cost per test, it shows
#   what Wine adds to it.
# Run it on an otherwise idle machine: every figure is a wall time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target run_front_end_bench
native=$(mktemp)
trap 'rm -f "$native"' EXIT
build/linux/bin/run_front_end_bench | tee "$native"

# The first stack trace of programs with 20,000 and 50,000 routines, against addr2line on
# the same addresses, and its peak memory against the quiet run's.
large_probes=(large_debug_probe_20k large_debug_probe_50k)
cmake --build --preset linux --target "${large_probes[@]}"
echo
for probe in "${large_probes[@]}"; do
    python3 bench/large_debug_data/trace_cost.py "build/linux/bin/$probe"
done

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
    echo "no MinGW-w64 compiler or Wine: the Windows side is left out"
    exit 0
fi
cmake --preset windows >/dev/null
cmake --build --preset windows --target run_front_end_bench_windows "${large_probes[@]}"
echo
for probe in "${large_probes[@]}"; do
    python3 bench/large_debug_data/trace_cost.py --wine "build/windows/bin/$probe.exe"
done
# The serial floor's cost per test, the first such line of the native benchmark.
floor_us=$(sed -n 's/^ *the floor costs \([0-9.]*\) us a test$/\1/p' "$native" | head -n 1)
echo
# Under Wine a pair of 10,000-test runs takes about three and a half minutes: 7 pairs by
# default (BENCH_PAIRS sets another number).
WINEDEBUG=-all BENCH_NATIVE_FLOOR_US="$floor_us" BENCH_PAIRS="${BENCH_PAIRS:-7}" \
    wine build/windows/bin/run_front_end_bench_windows.exe 2>&1 >/dev/null
