#!/usr/bin/env bash
# Measures how closely a real run keeps to the clock: builds the program optimised and runs the form on
# the simulated bench for the given time (default 600 s, interval 0.1 s), then prints the points stored
# against the points promised (a 10-minute run at 0.1 s should store 6,000 ± 2).
#   scripts/drift.sh [seconds] [interval]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/scripts/setup.sh"
"$top/scripts/configure.sh" "$build"
cmake --build "$build" --target drift_run
exec "$build/bench/drift_run" "${1:-600}" "${2:-0.1}"
