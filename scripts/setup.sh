#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; does nothing when all is present.
# --windows: what cross-building the device library for Windows and testing it under Wine need instead.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl1-mesa-dev
  libqt6svg6 qt6-svg-dev
  libusb-1.0-0-dev umockdev libumockdev-dev libsqlite3-dev
  libpq-dev postgresql-15
  libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth fonts-noto-cjk locales
  appstream groff-base bc
  python3-numpy python3-pandas python3-pytest python3-matplotlib python3-setuptools python3-venv python3-pip mypy
)

if [ "${1:-}" = "--windows" ]; then
  packages=(
    cmake ninja-build
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    googletest
    wine64
  )
fi

# Tests check that numbers keep their decimal point under a locale that writes a comma.
locales=(de_DE.UTF-8)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--windows" ] && exit 0
for l in "${locales[@]}"; do
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" && continue
  $sudo localedef -i "${l%%.*}" -f UTF-8 "$l"
done
