#!/usr/bin/env bash
# Installs what is missing, builds the two programs in build/ (the plain build, with the options
# test.sh gives it, so neither script reconfigures the other's build) and inspects the given files:
# in the window when a display is there, otherwise printed by peruton-cli. The test programs are
# test.sh's to build: a first run waits for the two programs alone.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"
here=$(pwd)
source scripts/setup.sh
peruton_install_packages
peruton_configure build "${PERUTON_PLAIN_OPTIONS[@]}"
peruton_compile build peruton peruton-cli

# Paths given relative to the caller's folder still name the same files.
cd "$caller"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$here/build/bin/peruton" ]; then
  exec "$here/build/bin/peruton" "$@"
fi
if [ $# -eq 0 ]; then
  exec "$here/build/bin/peruton-cli" --help
fi
exec "$here/build/bin/peruton-cli" "$@"
