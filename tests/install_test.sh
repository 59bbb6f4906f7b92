#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file lands in its place.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() {
  if [ -e "$prefix/$1" ]; then echo "ok: $1"; else echo "missing: $1"; fail=1; fi
}
expect bin/peruton
expect bin/peruton-cli
expect share/applications/peruton.desktop
expect share/icons/hicolor/scalable/apps/peruton.svg
if [ -f "$source/data/fourcc.txt" ]; then expect bin/fourcc.txt; fi

desktop=$prefix/share/applications/peruton.desktop
for line in 'Type=Application' 'Name=ぺるとん' 'Exec=peruton %F' 'Icon=peruton'; do
  if grep -qxF "$line" "$desktop"; then echo "ok: $line"; else echo "not in desktop file: $line"; fail=1; fi
done
if [ "$fail" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit "$fail"
