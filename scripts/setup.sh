# Sourced by run.sh and test.sh: installs the Debian packages the build needs, then configures
# and builds in build/. Quick when everything is already there.
set -euo pipefail

PERUTON_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev
  qt6-base-dev
  libavformat-dev libavcodec-dev
  fonts-ipafont-gothic
  # the Debian package, and the checks of its manual pages and shell completion
  dpkg-dev lintian mandoc man-db bash-completion
)

peruton_install_packages() {
  local missing=() p
  for p in "${PERUTON_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
}

# peruton_build DIR [CMAKE_ARGS...]
peruton_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >&2
  fi
  cmake --build "$dir" >&2
}

# What the Windows build needs: the mingw-w64 cross compiler, Wine to run the programs, the
# sources of GoogleTest and of Debian's Qt (built once for mingw), Xvfb for the window's screenshot.
PERUTON_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64
  googletest
  qt6-base-dev-tools dpkg-dev perl python3
  xvfb xauth x11-utils imagemagick zip unzip
)

# Makes sure APT knows where Debian's source packages are: the Qt build starts from qt6-base's.
peruton_enable_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local list=/etc/apt/sources.list.d/debian.sources
  if [ -f "$list" ]; then
    # Every "Types: deb" stanza also names its sources.
    sed 's/^Types: deb$/Types: deb deb-src/' "$list" | "${sudo[@]}" tee "$list.new" >/dev/null
    "${sudo[@]}" mv "$list.new" "$list"
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee -a /etc/apt/sources.list >/dev/null
  fi
  "${sudo[@]}" apt-get update -q >&2
}

peruton_install_windows_packages() {
  peruton_install_packages "${PERUTON_WINDOWS_PACKAGES[@]}"
}
