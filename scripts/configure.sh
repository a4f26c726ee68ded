#!/usr/bin/env bash
# Configures a build folder: scripts/configure.sh <folder> [extra CMake arguments].
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
