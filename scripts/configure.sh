#!/usr/bin/env bash
# Configures a build folder: scripts/configure.sh <folder> [extra CMake arguments].
# ccache, when installed, lets several build folders share their compilations.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
