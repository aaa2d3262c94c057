#!/usr/bin/env bash
# Builds the native preset and runs the run front end's benchmark, which prints its figures.
# Run it on an otherwise idle machine: every figure is a wall time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target run_front_end_bench
exec build/linux/bin/run_front_end_bench
