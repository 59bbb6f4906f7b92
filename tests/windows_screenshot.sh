#!/usr/bin/env bash
# Shoots the Windows build of the window under Wine, on Xvfb (1600x1000) with the twm window
# manager, as Qt's windows platform plugin and style draw it:
#   docs/screenshot-windows.png       the analysis list with a selected row (window_screenshot.exe)
#   docs/screenshot-windows-dump.png  peruton.exe of peruton-win64.zip unpacked into a folder with
#                                     a Japanese name: a file's dump, its verdict and its digests,
#                                     loaded by keys and clicks as a user would (xdotool)
# Run after ./test.sh --windows --qt (it uses that build and Qt cache).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages xdotool twm
build=${1:-build-windows}
export WINEPREFIX=$PWD/$build/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\nTitleFont "fixed"\nMenuFont "fixed"\n' \
  >"$out/twmrc"
mkdir "$out/展開先" "$out/files"
unzip -q "$build/peruton-win64.zip" -d "$out/展開先"
python3 - "$out/files/archive.zip" <<'PY'
import sys
body = b"PK\x03\x04\x14\x00\x00\x00\x08\x00"
# "ぺるとん" in CP932, for the dump's character pane.
body += b"peruton sample data: \x82\xd8\x82\xe9\x82\xc6\x82\xf1 0123456789 " * 40
open(sys.argv[1], "wb").write(body[:1500])
PY
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  out=$1 build=$2 qt=$3
  LC_ALL=C twm -f "$out/twmrc" & wm=$!
  sleep 1
  WINEPATH=$(winepath -w "$qt/bin") wine "$build/bin/window_screenshot.exe" "$(winepath -w "$out")" \
    </dev/null >/dev/null 2>&1
  wine "$out/展開先/peruton-win64/peruton.exe" </dev/null >/dev/null 2>&1 &
  sleep 6
  window=$(xdotool search --name "ぺるとん" | head -1)
  # Wine centres the 783x540 window: Hash計算, MD5 and CRC32 of its tool bar stand here.
  for x in 722 789 891; do
    xdotool mousemove "$x" 245 click 1
    sleep 0.5
  done
  xdotool key --window "$window" ctrl+o
  sleep 3
  xdotool type --delay 60 "$(winepath -w "$out/files/archive.zip" | tr "\\\\" /)"
  sleep 1
  xdotool key Return
  sleep 4
  import -window root "$out/root.png"
  wineserver -k 2>/dev/null || true
  kill $wm' _ "$out" "$build" "$(scripts/qt-mingw.sh --prefix)"
cp "$out/screenshot-list.png" docs/screenshot-windows.png
convert "$out/root.png" -crop 790x572+404+224 +repage docs/screenshot-windows-dump.png
echo docs/screenshot-windows.png docs/screenshot-windows-dump.png
