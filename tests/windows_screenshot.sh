#!/usr/bin/env bash
# Shoots the Windows build of the window under Wine, on Xvfb with the twm window manager: the
# analysis list with a selected row, as Qt's windows platform plugin and style draw it. Writes
# docs/screenshot-windows.png. Run after ./test.sh --windows --qt (it uses that build and prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
export WINEPREFIX=$PWD/$build/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
out=$(mktemp -d)
rc=$out/twmrc
trap 'rm -rf "$out"' EXIT
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\nTitleFont "fixed"\nMenuFont "fixed"\n' >"$rc"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  LC_ALL=C twm -f "$1" & wm=$!
  sleep 1
  export WINEPATH=$(winepath -w "$4/bin")
  wine "$2/bin/window_screenshot.exe" "$(winepath -w "$3")" </dev/null >/dev/null 2>&1
  status=$?
  wineserver -k 2>/dev/null || true
  kill $wm
  exit $status' _ "$rc" "$build" "$out" "$(scripts/qt-mingw.sh --prefix)"
cp "$out/screenshot-list.png" docs/screenshot-windows.png
echo docs/screenshot-windows.png
