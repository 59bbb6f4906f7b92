#!/usr/bin/env bash
# Writes docs/screenshot-file.png and docs/screenshot-list.png from a built tree, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/bin/window_screenshot" docs/screenshot-file.png docs/screenshot-list.png
