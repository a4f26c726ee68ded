#!/usr/bin/env bash
# Installs what is missing, builds every program (Zor, zor-cli, kel-usb-diag, the library; not the tests),
# and starts Zor on the built-in simulated bench. Extra arguments go to Zor (for example
# --simulate=bench.txt or a record file). After it, `cmake --install build --prefix <folder>` works.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/configure.sh" "$top/build"
# One job per core: ninja alone starts two more, which leaves a small machine unusable while it builds.
cmake --build "$top/build" --target programs --parallel "$(nproc)"
if [ $# -eq 0 ]; then set -- --simulate; fi
exec "$top/build/app/Zor" "$@"
