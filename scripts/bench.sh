#!/usr/bin/env bash
# Builds the Google Benchmark programs as the program itself is built and runs them. Each program first
# checks its own output (identical pixels, identical bytes) and exits non-zero when it differs or a goal is
# missed. The graph, CSV, form-tick and start-up programs run every benchmark once per round, in a new
# random order each round, and print the ratios their goals are about as medians over the rounds with
# their spread: scripts/bench.sh [rounds] (default 5, at least 3). Run it on a machine that is otherwise
# idle.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
rounds=${1:-5}
"$top/scripts/setup.sh"
"$top/scripts/configure.sh" "$build"
cmake --build "$build" --target graph_bench csv_bench form_tick_bench startup_bench recover_bench tick_bench \
  journal_bench event_loop_latency_bench capi_bench delivery_bench review_bench zor zor-cli
status=0
for program in graph_bench csv_bench form_tick_bench startup_bench recover_bench capi_bench delivery_bench review_bench; do
  echo "== $program"
  "$build/bench/$program" --rounds="$rounds" || status=$?
done
echo "== tick_bench"
"$build/bench/tick_bench" --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true || status=$?
echo "== journal_bench"
"$build/bench/journal_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true || status=$?
echo "== python_bench"
ZOR_LIBRARY="$build/capi/libzor.so.1" PYTHONPATH="$top/python" /usr/bin/python3 "$top/bench/python_bench.py" \
  "$build/cli/zor-cli" "$rounds" || status=$?
echo "== event_loop_latency_bench"
"$build/bench/event_loop_latency_bench" || status=$?
exit "$status"
