#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# --sanitize builds into build-asan with AddressSanitizer and UndefinedBehaviorSanitizer.
# --windows cross-builds the device library, its demo and its tests for Windows into build-win and runs
# the tests under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--windows" ]; then
  "$top/scripts/setup.sh" --windows
  "$top/scripts/configure.sh" "$top/build-win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
  cmake --build "$top/build-win"
  exec ctest --test-dir "$top/build-win" --output-on-failure -j2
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
