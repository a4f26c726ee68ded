#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# --sanitize builds into build-asan with AddressSanitizer and UndefinedBehaviorSanitizer.
# --windows cross-builds the device library, its demo and its tests for Windows into build-win and runs
# the tests under Wine.
# --tsan builds the tests of the code shared between threads (the cycle, the device thread, the form on
# simulated benches, zor-cli's runs, the graph's redraw on two cores, delivery beside the journal's writer)
# into build-tsan with ThreadSanitizer and runs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--windows" ]; then
  "$top/scripts/setup.sh" --windows
  "$top/scripts/configure.sh" "$top/build-win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
  cmake --build "$top/build-win"
  exec ctest --test-dir "$top/build-win" --output-on-failure -j2
fi
if [ "${1:-}" = "--tsan" ]; then
  "$top/scripts/setup.sh"
  build="$top/build-tsan"
  "$top/scripts/configure.sh" "$build" -DZOR_SANITIZE_THREAD=ON -DZOR_BUILD_BENCH=OFF
  targets=(zor_monitor_core_tests zor_monitor_core_sim_tests zor_view_test zor_measuring_form_test
           zor_drifting_boards_form_test zor_hanging_device_test zor_cli_tests zor-cli graph_geometry_tests
           graph_render_tests zor_delivery_tests)
  cmake --build "$build" --target "${targets[@]}"
  export QT_QPA_PLATFORM=offscreen
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/tsan.supp}
  # GCC 12's ThreadSanitizer cannot map its shadow memory beside a randomised layout of today's kernels.
  exec setarch "$(uname -m)" -R ctest --test-dir "$build" --output-on-failure -j2 \
    -R '^(AcquisitionCycleTest|ChannelInfo|CsvWriterTest|Detection|DeviceThread|OutputControlsTest|ReadingText|SimBenchCycle|TickScheduleTest|TicksPerInterval|TwoCores|ZorCli[A-Za-z]*)\.|^zor_(view|measuring_form|drifting_boards_form|hanging_device)_test|^GraphComparison\.PerColumnEqualsEverySegmentWithHundredsOfPointsPerColumn$|^Delivery\.(Worker|MeasureDelivers)'
fi
build="$top/build-test"
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-asan"
  extra=(-DZOR_SANITIZE=ON -DZOR_BUILD_BENCH=OFF)
fi
"$top/scripts/setup.sh"
"$top/scripts/configure.sh" "$build" "${extra[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j2
