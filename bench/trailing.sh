#!/usr/bin/env bash
# Data after a format's end (bench/trailing.py): ZIP and 7-Zip archives and a Windows program
# appended to images from ImageMagick, WAVE and AVI files from ffmpeg, programs from gcc and
# mingw-w64, PDFs from Ghostscript and the system's, a PNG put before a ZIP; and clean controls (the system's
# images, a PDF with an incremental update, a ZIP with a comment, an MP3 with an ID3v1 tag, a
# program signed by osslsigncode, a JPEG with zero padding). Installs the tools it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages osslsigncode openssl ghostscript
peruton_build build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/trailing.py "$work" "$(pwd)/build/bin/peruton-cli"
