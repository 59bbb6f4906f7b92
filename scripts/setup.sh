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
