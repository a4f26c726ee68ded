#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zor on the built-in simulated bench.
# Extra arguments go to Zor (for example --simulate=bench.txt or a record file).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/configure.sh" "$top/build"
cmake --build "$top/build" --target Zor
if [ $# -eq 0 ]; then set -- --simulate; fi
exec "$top/build/app/Zor" "$@"
