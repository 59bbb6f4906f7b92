# Sourced by run.sh, test.sh and .ci/run: installs the Debian packages the build needs, then
# configures and builds a build folder with the options its caller gives, every time.
set -euo pipefail

PERUTON_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev
  qt6-base-dev
  qt6-translations-l10n
  libavformat-dev libavcodec-dev
  fonts-ipafont-gothic
  # the Debian package, and the checks of its manual pages and shell completion
  dpkg-dev lintian mandoc man-db bash-completion
  # the files of many kinds the content-type test and bench make with real tools
  python3 imagemagick ffmpeg p7zip-full zstd file gcc-mingw-w64-x86-64-posix
  # the containers' readers are tested against maintained readers of ZIP and OLE2 files
  zip unzip python3-olefile
  # SHA-1, SHA-256 and SHA-512 (libcrypto); cksfv reads back the SFV files of --sums in a test
  libssl-dev cksfv
  # zlib: the one part of a container's directory that is read inflated ([Content_Types].xml)
  zlib1g-dev
  # io_uring, through which the command line opens and reads runs of small files
  liburing-dev
  # the window's screenshots (tests/screenshots.sh): a display and a window manager
  xvfb xauth twm
)

# The plain build that run.sh and test.sh share in build/. Every option is given, so nothing
# comes from what an earlier configure left in the cache, and the two scripts never undo each
# other's options (nor rebuild everything when run in turn).
PERUTON_PLAIN_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DPERUTON_WERROR=ON
  -DPERUTON_SANITIZE=OFF
  -DPERUTON_TSAN=OFF
  -DPERUTON_FUZZ=OFF
  -DPERUTON_BUILD_TESTS=ON
  -DPERUTON_BUILD_GUI=ON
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
  # Another install may hold the package manager's lock: wait for it rather than fail.
  local wait=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" apt-get "${wait[@]}" update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -q \
    --no-install-recommends "${missing[@]}" >&2
}

# peruton_configure DIR [CMAKE_ARGS...]: configures DIR with CMAKE_ARGS (a configure that changes
# nothing is quick and rebuilds nothing).
peruton_configure() {
  local dir=$1
  shift
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@" >&2
}

# peruton_compile DIR [TARGET...]: builds the TARGETs of a configured DIR, or all of it.
# PERUTON_BUILD_JOBS caps the parallel compiles (default: one per core).
peruton_compile() {
  local dir=$1
  shift
  local targets=()
  (($#)) && targets=(--target "$@")
  cmake --build "$dir" -j "${PERUTON_BUILD_JOBS:-$(nproc)}" "${targets[@]}" >&2
}

# peruton_build DIR [CMAKE_ARGS...]: configures DIR with CMAKE_ARGS, then builds all of it.
peruton_build() {
  peruton_configure "$@"
  peruton_compile "$1"
}

# peruton_print_options DIR: one line with the options DIR was built with, from its cache.
peruton_print_options() {
  local dir=$1 cache=$1/CMakeCache.txt line=() name value compiler
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  line+=("compiler=$compiler ($("$compiler" --version | head -1))")
  for name in CMAKE_BUILD_TYPE PERUTON_WERROR PERUTON_SANITIZE PERUTON_TSAN PERUTON_FUZZ \
    PERUTON_BUILD_GUI; do
    value=$(sed -n "s/^$name:[A-Z]*=//p" "$cache")
    line+=("${name#PERUTON_}=${value:-unset}")
  done
  echo "$dir: ${line[*]}"
}

# What the Windows build needs: the mingw-w64 cross compiler, Wine to run the programs, the
# sources of GoogleTest and of Debian's Qt (built once for mingw), Xvfb for the window's screenshot.
PERUTON_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64
  googletest
  qt6-base-dev-tools dpkg-dev perl python3
  xvfb xauth x11-utils imagemagick zip unzip
  # zlib for the containers' directories, linked in statically
  libz-mingw-w64-dev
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
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q >&2
}

# Where the host's Qt keeps its CMake packages, which a cross build of Qt or against it runs its
# tools from: the host's multiarch library folder (/usr/lib/x86_64-linux-gnu on amd64).
peruton_host_cmake_dir() {
  echo "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
}

peruton_install_windows_packages() {
  peruton_install_packages "${PERUTON_WINDOWS_PACKAGES[@]}"
}
