#!/usr/bin/env bash
# Installs what is missing, builds every program (Zor, zor-cli, kel-usb-diag, the library; not the tests),
# and starts Zor on the built-in simulated bench. Extra arguments go to Zor (for example
# --simulate=bench.txt or a record file). After it, `cmake --install build --prefix <folder>` works.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/steps.sh"
step "Checking the Debian packages the build needs (installs the missing ones with apt-get)"
"$top/scripts/setup.sh"
step "Configuring build/"
"$top/scripts/configure.sh" "$top/build"
step "Building Zor, zor-cli, kel-usb-diag and the libraries into build/ (a first build takes about 15 minutes on 2 cores; later ones seconds)"
# One job per core: ninja alone starts two more, which leaves a small machine unusable while it builds.
build_with_progress "$top/build" --target programs --parallel "$(nproc)"
if [ $# -eq 0 ]; then set -- --simulate; fi
step "Starting build/app/Zor $*"
exec "$top/build/app/Zor" "$@"
