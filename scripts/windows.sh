# Sourced by test.sh --windows: cross-builds the Windows target with mingw-w64 into build-windows/
# and runs its tests under Wine in a private prefix there.
set -euo pipefail

PERUTON_WINDOWS_DIR=${PERUTON_WINDOWS_DIR:-build-windows}
PERUTON_TOOLCHAIN=$PWD/cmake/mingw-w64-x86_64.cmake
# The project itself is built with the toolchain that can also find Qt for mingw.
PERUTON_QT_TOOLCHAIN=$PWD/cmake/mingw-w64-x86_64-qt.cmake

# GoogleTest cross-built from the sources Debian's googletest package ships, into the build folder.
peruton_windows_googletest() {
  local prefix=$PERUTON_WINDOWS_DIR/googletest
  [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
  cmake -S /usr/src/googletest -B "$PERUTON_WINDOWS_DIR/googletest-build" -G Ninja >&2 \
    -DCMAKE_TOOLCHAIN_FILE="$PERUTON_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
  nice cmake --build "$PERUTON_WINDOWS_DIR/googletest-build" -j2 >&2
  cmake --install "$PERUTON_WINDOWS_DIR/googletest-build" >&2
  rm -rf "$PERUTON_WINDOWS_DIR/googletest-build"
}

# Wine draws windows through X, and Qt's event loop there needs a window station even on the
# offscreen platform: an Xvfb of our own for the run.
peruton_windows_display() {
  local n=99
  while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  PERUTON_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
}

# A Wine prefix of our own inside the build folder, with one wineserver kept running for the
# whole test run: each program then starts in well under a second.
peruton_windows_wine() {
  export WINEPREFIX=$PWD/$PERUTON_WINDOWS_DIR/wine WINEARCH=win64
  # No Mono or Gecko download prompts; no Wine chatter in the tests' output.
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
  fi
  # A server already running for this prefix (a run before this one) is kept as it is.
  wineserver -p 2>/dev/null || true
  # The first program of a server starts Wine's own services (services.exe, winedevice.exe and
  # the rest), which keep its standard output open for as long as they run: started by a test,
  # they would hold ctest's pipe and the test would never end. They start here instead.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1
  # The window's tests load Qt's DLLs from its cache folder; Qt finds its plugins beside them.
  local qt
  qt=$(scripts/qt-mingw.sh --prefix)
  if [ -f "$qt/.complete" ]; then
    WINEPATH=$(winepath -w "$qt/bin")
    export WINEPATH
  fi
  trap 'wineserver -k 2>/dev/null || true; [ -z "${PERUTON_XVFB_PID:-}" ] || kill "$PERUTON_XVFB_PID"' EXIT
}

# peruton_windows_build [CMAKE_ARGS...]
peruton_windows_build() {
  peruton_windows_googletest
  local gui qt
  qt=$(scripts/qt-mingw.sh --prefix)
  # The content types of every program come from QtCore, so nothing builds without it.
  if [ ! -f "$qt/.complete" ]; then
    echo "No Qt for mingw in $qt: ./test.sh --windows --qt builds it (scripts/qt-mingw.sh)." >&2
    return 1
  fi
  gui=(-DPERUTON_BUILD_GUI=ON -DPERUTON_QT_MINGW="$qt" -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="$(peruton_host_cmake_dir)")
  cmake -S . -B "$PERUTON_WINDOWS_DIR" -G Ninja >&2 \
    -DCMAKE_TOOLCHAIN_FILE="$PERUTON_QT_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DGTest_DIR="$PWD/$PERUTON_WINDOWS_DIR/googletest/lib/cmake/GTest" \
    -DPERUTON_WERROR=ON "${gui[@]}" "$@"
  nice cmake --build "$PERUTON_WINDOWS_DIR" -j2 >&2
}
