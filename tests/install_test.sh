#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file lands in its place, and
# that the installed peruton-cli finds fourcc.txt and content-families.txt in share/peruton/ with
# none beside it.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# shellcheck source=avi_file.sh
source "$source/tests/avi_file.sh"

# shellcheck source=checks.sh
source "$source/tests/checks.sh"
expect() { check "installed: $1" "$([ -f "$prefix/$1" ] && echo yes)"; }
expect_not() { check "not installed: $1" "$([ ! -e "$prefix/$1" ] && echo yes)"; }

expect bin/peruton
expect bin/peruton-cli
expect share/peruton/fourcc.txt
expect_not bin/fourcc.txt
expect share/peruton/content-families.txt
expect_not bin/content-families.txt
expect share/applications/peruton.desktop
expect share/icons/hicolor/scalable/apps/peruton.svg
expect share/man/man1/peruton-cli.1.gz
expect share/man/man1/peruton.1.gz
expect share/bash-completion/completions/peruton-cli
expect share/doc/peruton/copyright
expect share/doc/peruton/changelog.Debian.gz
check "man pages are gzip'd" "$(gzip -t "$prefix"/share/man/man1/*.gz && echo yes)"

desktop=$prefix/share/applications/peruton.desktop
for line in 'Type=Application' 'Name=ぺるとん' 'Exec=peruton %F' 'Icon=peruton'; do
  check "desktop file has $line" "$(grep -qxF "$line" "$desktop" && echo yes)"
done

# The description of XVID comes only from fourcc.txt; without it the code stands alone.
described='AVI動画ファイル (Xvid MPEG-4 Part 2 (オープンソースのASP互換コーデック) )'
bare='AVI動画ファイル XVID '
write_avi "$prefix/movie.avi" XVID
kind() { "$prefix/bin/peruton-cli" --json "$prefix/movie.avi"; }
out=$(kind)
check "installed peruton-cli reads share/peruton/fourcc.txt: $out" \
  "$([[ $out == *"\"description\":\"$described"* ]] && echo yes)"
rm "$prefix/share/peruton/fourcc.txt"
out=$(kind)
check "without share/peruton/fourcc.txt no description: $out" \
  "$([[ $out == *"\"description\":\"$bare"* ]] && echo yes)"

# A shared library named libz.so.1 agrees only through the ELF family of content-families.txt;
# without the table it is disguised, and a note names the table that is not there.
cp /proc/self/exe "$prefix/libz.so.1" 2>/dev/null || cp "$(command -v sh)" "$prefix/libz.so.1"
judge() { "$prefix/bin/peruton-cli" --json "$prefix/libz.so.1" 2>"$prefix/err"; }
out=$(judge)
check "installed peruton-cli reads share/peruton/content-families.txt: $out" \
  "$([[ $out == *'"disguised":false'* && ! -s $prefix/err ]] && echo yes)"
rm "$prefix/share/peruton/content-families.txt"
out=$(judge)
check "without content-families.txt a note and the database alone: $out" \
  "$([[ $out == *'"disguised":true'* ]] && grep -q 'content-families.txt' "$prefix/err" && echo yes)"

finish
