#!/usr/bin/env bash
# Builds qtbase (Core, Gui, Widgets, Test, the windows and offscreen platform plugins) for 64-bit
# Windows with the mingw-w64 toolchain, from Debian's source package of the same version as the
# host Qt tools the cross build runs. The result goes to a cache folder outside the repository,
# keyed by Qt version and toolchain, and is reused once it is complete.
#   scripts/qt-mingw.sh           build if missing; print the install folder
#   scripts/qt-mingw.sh --prefix  only print the install folder (built or not)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/setup.sh"

cache=${PERUTON_CACHE:-/var/cache/peruton}
toolchain_file=$repo/cmake/mingw-w64-x86_64.cmake

# The toolchain's identity: compiler version and thread model, plus a digest of the toolchain
# file's flags, so that a change to either builds a fresh Qt.
peruton_qt_prefix() {
  local gcc tc
  gcc=$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo unknown)
  tc=$(sha256sum "$toolchain_file" | cut -c1-8)
  echo "$cache/qt-$qt_version-x86_64-w64-mingw32-gcc$gcc-$tc"
}

# The compiler and the host's Qt tools name the cache folder: they are installed before the name
# is taken.
[ "${1:-}" = "--prefix" ] || peruton_install_windows_packages
# The Qt version is that of the installed host tools, which the cross build runs and whose Debian
# source is built here: upstream 6.4.2 of Debian's 6.4.2+dfsg-10 (no epoch, revision or repack).
if ! deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) ||
  [ -z "$deb_version" ]; then
  echo "qt6-base-dev-tools is not installed: its version names the Qt to build" >&2
  exit 1
fi
qt_version=$(echo "$deb_version" | sed -E 's/^[0-9]+://; s/-[^-]*$//; s/[+~].*$//')
prefix=$(peruton_qt_prefix)
if [ "${1:-}" = "--prefix" ] || [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

peruton_enable_deb_src

src_root=$cache/src
mkdir -p "$src_root"
src=$src_root/qtbase-everywhere-src-$qt_version
if [ ! -f "$src/CMakeLists.txt" ]; then
  # The Debian version of the source matches the installed host tools exactly.
  (cd "$src_root" && apt-get source --download-only -q "qt6-base=$deb_version" >&2)
  tar -C "$src_root" -xf "$src_root/qt6-base_${deb_version%-*}.orig.tar.xz"
fi

build=$cache/build-qt-$qt_version-$(basename "$prefix" | sed "s/^qt-$qt_version-//")
rm -rf "$build" "$prefix"
# Debian's tarball has no tablet (wintab) sources, so tablet events are left out. Only what the
# window and its tests use is built: no network, SQL, XML, printing, D-Bus, OpenGL or Vulkan
# (dynamicgl too, which the windows platform plugin of 6.4.2 cannot build without OpenGL), no
# Direct2D (directwrite3 too: its font database is built into Gui only with Direct2D, while the
# windows platform plugin of 6.4.2 asks for it whenever directwrite3 is on).
cmake -S "$src" -B "$build" -G Ninja >&2 \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="$(peruton_host_cmake_dir)" \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
  -DFEATURE_sql_sqlite=OFF -DFEATURE_system_zlib=OFF -DFEATURE_zstd=OFF
nice -n 19 cmake --build "$build" -j2 >&2
cmake --install "$build" >&2
# Qt's own Japanese texts (the dialogs, the message boxes' buttons), from Debian's
# qt6-translations-l10n: they are the same files on every platform.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_ja.qm "$prefix/translations/"
# The offscreen platform, which the window's tests run on under Wine, reads its fonts from
# lib/fonts: the IPA Gothic fonts the window names, as on Linux.
mkdir -p "$prefix/lib/fonts"
cp /usr/share/fonts/opentype/ipafont-gothic/ipag*.ttf "$prefix/lib/fonts/"
touch "$prefix/.complete"
rm -rf "$build"
echo "$prefix"
