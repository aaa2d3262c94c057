#!/usr/bin/env bash
# Builds and runs the run front end's benchmarks, which print their figures:
#   the native Linux benchmark (build/linux), and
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

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
    echo "no MinGW-w64 compiler or Wine: the Windows side is left out"
    exit 0
fi
cmake --preset windows >/dev/null
cmake --build --preset windows --target run_front_end_bench_windows
# The serial floor's cost per test, the first such line of the native benchmark.
floor_us=$(sed -n 's/^ *the floor costs \([0-9.]*\) us a test$/\1/p' "$native" | head -n 1)
echo
# Under Wine a pair of 10,000-test runs takes about three and a half minutes: 7 pairs by
# default (BENCH_PAIRS sets another number).
WINEDEBUG=-all BENCH_NATIVE_FLOOR_US="$floor_us" BENCH_PAIRS="${BENCH_PAIRS:-7}" \
    wine build/windows/bin/run_front_end_bench_windows.exe 2>&1 >/dev/null
