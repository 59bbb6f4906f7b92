#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs the whole test suite.
#   ./test.sh             plain build
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

dir=build
args=(-DPERUTON_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  args+=(-DPERUTON_SANITIZE=ON)
fi

peruton_install_packages
peruton_build "$dir" "${args[@]}"
ctest --test-dir "$dir" --output-on-failure -j2
