#!/usr/bin/env bash
# Builds the Google Benchmark programs as the program itself is built and runs them, medians of three runs each.
# Each program checks its own output first (identical pixels, identical bytes) and exits non-zero when it
# differs or a goal is missed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/scripts/setup.sh"
"$top/scripts/configure.sh" "$build"
cmake --build "$build" --target graph_bench csv_bench tick_bench journal_bench
for program in graph_bench csv_bench tick_bench journal_bench; do
  echo "== $program"
  "$build/bench/$program" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
done
