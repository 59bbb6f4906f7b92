#!/usr/bin/env bash
# Builds the Debian package with cpack, runs lintian on it (any error fails), and runs the
# peruton-cli of the unpacked package on an AVI file whose codec description only the packaged
# fourcc.txt gives. Skipped (status 77) where the Debian tools are missing.
set -uo pipefail
build=$1
source=$2
with_window=$3  # ON when the window program is built, and so packaged
for tool in dpkg-deb lintian cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
# shellcheck source=avi_file.sh
source "$source/tests/avi_file.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=checks.sh
source "$source/tests/checks.sh"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  check "cpack -G DEB" no
  finish
fi
debs=("$tmp"/out/*.deb)
check "one package: ${debs[*]}" "$([ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] && echo yes)"
deb=${debs[0]}

# lintian: errors fail, warnings and the rest are shown.
lintian --info "$deb" >"$tmp/lintian.log" 2>&1
grep -E '^[EWIPX]: ' "$tmp/lintian.log" || true
errors=$(grep -c '^E: ' "$tmp/lintian.log")
check "lintian reports no error ($errors)" "$([ "$errors" -eq 0 ] && echo yes)"

field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
recommends=$(field Recommends)
check "Depends names libc6: $depends" "$([[ $depends == *libc6* ]] && echo yes)"
# libcrypto is loaded at the first SHA digest rather than linked; the package still needs it.
check "Depends names libssl: $depends" "$([[ $depends == *libssl* ]] && echo yes)"
if [ "$with_window" = ON ]; then
  for package in libqt6widgets6 fonts-ipafont-gothic qt6-qpa-plugins; do
    check "Depends names $package: $depends" "$([[ $depends == *"$package"* ]] && echo yes)"
  done
fi
for library in libavformat libavcodec; do
  check "Recommends names $library: $recommends" "$([[ $recommends == *"$library"[0-9]* ]] && echo yes)"
  check "Depends leaves $library out: $depends" "$([[ $depends != *"$library"* ]] && echo yes)"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/peruton-cli usr/share/peruton/fourcc.txt usr/share/man/man1/peruton-cli.1.gz \
  usr/share/bash-completion/completions/peruton-cli usr/share/doc/peruton/copyright \
  usr/share/doc/peruton/changelog.Debian.gz; do
  check "packaged: $file" "$([ -f "$root/$file" ] && echo yes)"
done
# The copyright file says peruton's licence in Debian's machine-readable form (lintian reads it).
copyright=$root/usr/share/doc/peruton/copyright
check "the copyright file is data/debian/copyright" \
  "$(cmp -s "$copyright" "$source/data/debian/copyright" && echo yes)"
check "the copyright file gives every file the MIT (Expat) licence" \
  "$(grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
  sed -n '/^Files: \*$/,/^$/p' "$copyright" | grep -q '^License: Expat$' && echo yes)"
check "no fourcc.txt in usr/bin" "$([ ! -e "$root/usr/bin/fourcc.txt" ] && echo yes)"
for binary in "$root"/usr/bin/*; do
  check "stripped: ${binary#"$root"/}" "$(readelf -S "$binary" | grep -q '\.symtab' || echo yes)"
done

# The unpacked tree sits in a temporary folder, away from the build's bin/fourcc.txt, so the
# description can only come from its usr/share/peruton/fourcc.txt.
described='AVI動画ファイル (Xvid MPEG-4 Part 2 (オープンソースのASP互換コーデック) )'
bare='AVI動画ファイル XVID '
write_avi "$tmp/movie.avi" XVID
out=$("$root/usr/bin/peruton-cli" --json "$tmp/movie.avi")
check "packaged peruton-cli describes XVID from its fourcc.txt: $out" \
  "$([[ $out == *"\"description\":\"$described"* ]] && echo yes)"
rm "$root/usr/share/peruton/fourcc.txt"
out=$("$root/usr/bin/peruton-cli" --json "$tmp/movie.avi")
check "without the packaged fourcc.txt no description: $out" \
  "$([[ $out == *"\"description\":\"$bare"* ]] && echo yes)"

# peruton-cli starts without QtCore, which it loads from its module only where the database's
# caches do not decide: told to leave the caches alone, the packaged one still names the content.
check "peruton-cli does not link QtCore" \
  "$(readelf -d "$root/usr/bin/peruton-cli" | grep -q 'libQt6Core' || echo yes)"
module=$(find "$root/usr/lib" -name peruton-qt-mime.so)
check "packaged: the QtCore module in a private folder: $module" \
  "$([[ $module == "$root"/usr/lib/*/peruton/peruton-qt-mime.so ]] && echo yes)"
check "no ldconfig call for a private module" "$(dpkg-deb -I "$deb" postinst >/dev/null 2>&1 || echo yes)"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$tmp/picture.dat"
# libcrypto, which it loads at the first SHA digest, is found as the packaged program runs.
sha=$("$root/usr/bin/peruton-cli" --sums --sha256 "$tmp/picture.dat" 2>&1)
check "packaged peruton-cli makes a SHA-256: $sha" \
  "$([[ ${sha%% *} == "$(sha256sum "$tmp/picture.dat" | cut -d' ' -f1)" ]] && echo yes)"
for cache in "" 1; do
  out=$(QT_NO_MIME_CACHE=$cache "$root/usr/bin/peruton-cli" --json "$tmp/picture.dat" 2>&1)
  check "packaged peruton-cli names the content, QT_NO_MIME_CACHE='$cache': $out" \
    "$([[ $out == *'"content_type":"image/png"'* ]] && echo yes)"
done
finish
