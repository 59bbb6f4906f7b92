#!/usr/bin/env bash
# Writes the screenshots in docs/ from a built tree, under Xvfb with the twm window manager
# (Debian xvfb and twm), in the default and in a dark palette.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mkdir -p docs
rc=$(mktemp)
trap 'rm -f "$rc"' EXIT
# Windows go where the program puts them, without asking for a click; the frames' titles use
# the core font every X server has.
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\nTitleFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nResizeFont "fixed"\nIconManagerFont "fixed"\n' >"$rc"
for palette in light dark; do
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    LC_ALL=C twm -f "$1" & wm=$!
    sleep 1
    "$2/bin/window_screenshot" docs $3
    status=$?
    kill $wm
    exit $status' _ "$rc" "$build" "$([ $palette = dark ] && echo dark || true)"
done
