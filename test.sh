#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs the whole test suite.
#   ./test.sh             plain build
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#   ./test.sh --windows   the Windows target cross-built with mingw-w64 in build-windows/, its
#                         suite run under Wine; with --qt it first builds Qt for mingw (once,
#                         cached) so that the window is built and tested too
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

if [ "${1:-}" = "--windows" ]; then
  source scripts/windows.sh
  peruton_install_packages
  peruton_install_windows_packages
  if [ "${2:-}" = "--qt" ]; then
    scripts/qt-mingw.sh >/dev/null
  fi
  peruton_windows_build
  peruton_windows_wine
  ctest --test-dir "$PERUTON_WINDOWS_DIR" --output-on-failure -j2
  exit
fi

dir=build
args=(-DPERUTON_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  args+=(-DPERUTON_SANITIZE=ON)
fi

peruton_install_packages
peruton_build "$dir" "${args[@]}"
ctest --test-dir "$dir" --output-on-failure -j2
