#!/usr/bin/env bash
# Runs a Windows program under Wine:  wine-run.sh [--prefix DIR] <program.exe> [arguments]
#   wine-run.sh [--prefix DIR] --start   prepares the prefix and keeps one Wine server running for it,
#                                        so that each program starts in seconds instead of tens of seconds
#   wine-run.sh [--prefix DIR] --stop    ends that server and everything running in the prefix
# WINEPREFIX, when set, wins over --prefix. Wine's own messages are off unless WINEDEBUG says otherwise, but
# for the loader's errors: a program whose DLL is missing says which one instead of ending silently.
set -euo pipefail
prefix=""
if [ "${1:-}" = "--prefix" ]; then
  prefix=$2
  shift 2
fi
wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then wine=$(command -v "$candidate"); break; fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian package wine64)" >&2
  exit 127
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

export WINEPREFIX=${WINEPREFIX:-${prefix:-$PWD/wine-prefix}}
export WINEDEBUG=${WINEDEBUG:--all,err+module}
# Nothing here may reach for a display or ask to install Mono or Gecko.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-}${WINEDLLOVERRIDES:+;}mscoree,mshtml=
unset DISPLAY

case "${1:-}" in
  --start)
    mkdir -p "$WINEPREFIX"
    # The server goes into the background by itself; its output must not hold the caller's pipes open.
    # One that is already running for the prefix makes this fail, and is as good.
    "$wineserver" -p </dev/null >/dev/null 2>&1 || true
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    ;;
  --stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    exec "$wine" "$@"
    ;;
esac
