#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# --sanitize builds into build-asan with AddressSanitizer and UndefinedBehaviorSanitizer.
# --windows cross-builds the device library, its demo and its tests for Windows into build-win and runs
# the tests under Wine.
# --tsan builds the tests of the code shared between threads (the library's calls on different devices at
# once, the cycle, the device lanes and the tick's reads on them, the form on simulated benches, zor-cli's
# runs, the C interface's sessions and their stops from other threads and signal handlers, the graph's
# redraw on two cores, the review window's load and picture on two cores, delivery beside the journal's
# writer) into build-tsan with ThreadSanitizer and runs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/steps.sh"
if [ "${1:-}" = "--windows" ]; then
  step "Checking the packages the Windows build needs (MinGW-w64, Wine; installs the missing ones)"
  "$top/scripts/setup.sh" --windows
  step "Configuring build-win/ for Windows"
  "$top/scripts/configure.sh" "$top/build-win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
  step "Building the device library, its demo and its tests for Windows"
  build_with_progress "$top/build-win"
  step "Testing under Wine"
  exec ctest --test-dir "$top/build-win" --output-on-failure -j2
fi
if [ "${1:-}" = "--tsan" ]; then
  step "Checking the Debian packages the build needs (installs the missing ones with apt-get)"
  "$top/scripts/setup.sh"
  build="$top/build-tsan"
  step "Configuring build-tsan/ with ThreadSanitizer"
  "$top/scripts/configure.sh" "$build" -DZOR_SANITIZE_THREAD=ON -DZOR_BUILD_BENCH=OFF
  targets=(kel_device_tests zor_monitor_core_tests zor_monitor_core_sim_tests zor_view_test zor_measuring_form_test
           zor_drifting_boards_form_test zor_hanging_device_test zor_cli_tests zor-cli graph_geometry_tests
           graph_render_tests zor capi_session zor_delivery_tests zor_review_window_test)
  step "Building the tests of the code shared between threads"
  build_with_progress "$build" --target "${targets[@]}"
  step "Testing under ThreadSanitizer"
  export QT_QPA_PLATFORM=offscreen
  # A test that starts zor-cli through QProcess forks beside running helper threads (the child only execs),
  # and goes on to start threads of its own.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$top/tests/tsan.supp}
  # GCC 12's ThreadSanitizer cannot map its shadow memory beside a randomised layout of today's kernels.
  exec setarch "$(uname -m)" -R ctest --test-dir "$build" --output-on-failure -j2 \
    -R '^(AcquisitionCycleTest|ChannelInfo|CsvWriterTest|Detection|DeviceLanes|OutputControlsTest|ReadingText|SimBenchCycle|SimConcurrency|TickReader|TickScheduleTest|TicksPerInterval|TwoCores|ZorCli[A-Za-z]*)\.|^Capi\.Session|^zor_(view|measuring_form|drifting_boards_form|hanging_device|review_window)_test|^GraphComparison\.PerColumnEqualsEverySegmentWithHundredsOfPointsPerColumn$|^Delivery\.(Worker|MeasureDelivers)'
fi
build="$top/build-test"
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-asan"
  extra=(-DZOR_SANITIZE=ON -DZOR_BUILD_BENCH=OFF)
fi
step "Checking the Debian packages the build needs (installs the missing ones with apt-get)"
"$top/scripts/setup.sh"
step "Configuring ${build#"$top"/}/"
"$top/scripts/configure.sh" "$build" "${extra[@]}"
step "Building everything with its tests into ${build#"$top"/}/ (a first build takes about 20 minutes on 2 cores, about twice that with the sanitizers; later ones seconds)"
build_with_progress "$build"
step "Running every test (CTest, two at a time)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j2
