#!/usr/bin/env bash
# Unpacks peruton-win64.zip into a folder with a Japanese name and checks that it holds exactly
# what a Windows user needs, the licences included, and that the unpacked peruton-cli.exe reads
# the fourcc.txt beside it.
# Runs on the build machine, the programs under Wine (WINEPREFIX as test.sh --windows sets it).
set -euo pipefail
zip=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work/展開先
mkdir "$folder"
unzip -q "$zip" -d "$folder"
# shellcheck source=avi_file.sh
source "$source/tests/avi_file.sh"

# shellcheck source=checks.sh
source "$source/tests/checks.sh"

want='peruton-win64/
peruton-win64/content-families.txt
peruton-win64/fourcc.txt
peruton-win64/LICENSE
peruton-win64/licenses/
peruton-win64/licenses/GPL-3.txt
peruton-win64/licenses/LGPL-3.txt
peruton-win64/licenses/mingw-w64-copyright.txt
peruton-win64/licenses/qt6-base-copyright.txt
peruton-win64/licenses/qt6-translations-copyright.txt
peruton-win64/peruton-cli.exe
peruton-win64/peruton.exe
peruton-win64/platforms/
peruton-win64/platforms/qwindows.dll
peruton-win64/qt.conf
peruton-win64/Qt6Core.dll
peruton-win64/Qt6Gui.dll
peruton-win64/Qt6Widgets.dll
peruton-win64/styles/
peruton-win64/styles/qwindowsvistastyle.dll
peruton-win64/THIRD-PARTY-NOTICES.txt
peruton-win64/translations/
peruton-win64/translations/qtbase_ja.qm'
got=$(cd "$folder" && find peruton-win64 | while read -r p; do [ -d "$p" ] && echo "$p/" || echo "$p"; done | LC_ALL=C sort -f)
check "the zip holds exactly: $(echo "$got" | tr '\n' ' ')" \
  "$([ "$got" = "$(echo "$want" | LC_ALL=C sort -f)" ] && echo yes)"

# peruton's licence, and Qt's: the LGPL-3 with the GPL-3 it adds to, and a notice that names the
# Debian source package the DLLs were built from (scripts/qt-mingw.sh builds the installed one).
unpacked=$folder/peruton-win64
check "LICENSE is peruton's MIT licence" "$(cmp -s "$unpacked/LICENSE" "$source/LICENSE" &&
  grep -q '^MIT License' "$unpacked/LICENSE" && echo yes)"
for text in "LGPL-3.txt:GNU LESSER GENERAL PUBLIC LICENSE" "GPL-3.txt:GNU GENERAL PUBLIC LICENSE"; do
  check "licenses/${text%%:*} is the ${text#*:}, version 3" "$(head -5 "$unpacked/licenses/${text%%:*}" |
    grep -q "${text#*:}" && grep -q 'Version 3, 29 June 2007' "$unpacked/licenses/${text%%:*}" && echo yes)"
done
check "licenses/qt6-base-copyright.txt is Debian's copyright file of qtbase" \
  "$(grep -q '^Upstream-Name: qtbase-everywhere-src' "$unpacked/licenses/qt6-base-copyright.txt" && echo yes)"
check "licenses/mingw-w64-copyright.txt gives winpthreads' licence" \
  "$(grep -q '^Files: mingw-w64-libraries/winpthreads/' "$unpacked/licenses/mingw-w64-copyright.txt" && echo yes)"
qt_source=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
notice=$unpacked/THIRD-PARTY-NOTICES.txt
for needle in "Qt6Core.dll" "qtbase_ja.qm" "(LGPL-3.0)" "licenses/LGPL-3.txt" "licenses/GPL-3.txt" \
  "licenses/mingw-w64-copyright.txt" \
  "package qt6-base, version $qt_source" "apt-get source qt6-base=$qt_source" \
  "https://snapshot.debian.org/package/qt6-base/${qt_source//+/%2B}/"; do
  check "THIRD-PARTY-NOTICES.txt says $needle" "$(grep -qF -- "$needle" "$notice" && echo yes)"
done

# No mingw runtime DLL is needed: the programs name only Windows' own DLLs and Qt's.
for exe in peruton.exe peruton-cli.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$folder/peruton-win64/$exe" | sed -n 's/^\s*DLL Name: //p')
  check "$exe needs no mingw DLL: $(echo "$dlls" | tr '\n' ' ')" \
    "$(echo "$dlls" | grep -qiE 'libstdc|libgcc|winpthread' && echo no || echo yes)"
done

described='AVI動画ファイル (Xvid MPEG-4 Part 2 (オープンソースのASP互換コーデック) )'
write_avi "$work/movie.avi" XVID
out=$(wine "$folder/peruton-win64/peruton-cli.exe" --json "$work/movie.avi" 2>/dev/null)
check "unpacked peruton-cli.exe reads the fourcc.txt beside it: $out" \
  "$([[ $out == *"\"description\":\"$described"* ]] && echo yes)"

finish
