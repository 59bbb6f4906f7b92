#!/usr/bin/env bash
# The disguised-file scan on real containers (bench/containers.py): OOXML, ODF and EPUB files
# from pandoc and LibreOffice, Java and Android archives from jar and aapt, MSI packages from
# wixl, plain ZIP, XPInstall and KMZ archives from zip, each copied under its own and every other
# kind's extension. Installs the tools it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages pandoc msitools default-jdk-headless aapt \
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui \
  libreoffice-draw-nogui
peruton_build build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/containers.py "$work" "$(pwd)/build/bin/peruton-cli"
