#!/usr/bin/env bash
# Installs what is missing, builds and runs the test suite. Each kind of build has a folder of its
# own and is configured with all its options on every run.
#   ./test.sh             plain build with warnings as errors in build/, the whole suite
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer in build-sanitize/, the
#                         whole suite but the checks of sources, manual pages and packaging
#   ./test.sh --tsan      ThreadSanitizer in build-tsan/ (no window), the suites that run work on
#                         several threads: the command line's, the digests' and the AVI walker's;
#                         only their programs are built
#   ./test.sh --windows   the Windows target cross-built with mingw-w64 in build-windows/, the
#                         whole suite run under Wine in a private prefix, against Qt for mingw
#                         from its cache (--qt builds it first when it is not there, a long
#                         build done once; scripts/qt-mingw.sh)
# Arguments after the flag go to ctest (e.g. -R cli_).
set -euo pipefail
# A test that hangs fails after this long instead of holding the whole run; the slowest suite
# (the 4 GiB digest under AddressSanitizer) takes a few minutes.
PERUTON_TEST_TIMEOUT=900
cd "$(dirname "$0")"
source scripts/setup.sh

if [ "${1:-}" = "--windows" ]; then
  shift
  source scripts/windows.sh
  peruton_install_packages
  peruton_install_windows_packages
  if [ "${1:-}" = "--qt" ]; then
    shift
    scripts/qt-mingw.sh >/dev/null
  fi
  peruton_windows_build
  peruton_windows_display
  peruton_windows_wine
  ctest --test-dir "$PERUTON_WINDOWS_DIR" --output-on-failure -j2 --timeout "$PERUTON_TEST_TIMEOUT" "$@"
  exit
fi

dir=build
args=("${PERUTON_PLAIN_OPTIONS[@]}")
select=()
case "${1:-}" in
  --sanitize)
    shift
    dir=build-sanitize
    args+=(-DPERUTON_SANITIZE=ON)
    # These read the sources, the manual pages and the installed or packaged tree, and run no
    # program code of their own that a sanitizer could check: the plain suite runs them.
    select=(-E '^(include_check|include_check_planted|man_test|completion_test|install_test|package_test)$')
    # Leaks that QtCore's own objects leave at exit are not ours to mend.
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
    ;;
  --tsan)
    shift
    dir=build-tsan
    args+=(-DPERUTON_TSAN=ON -DPERUTON_BUILD_GUI=OFF)
    # hash_large_file_test digests 4 GiB on one thread: four minutes under ThreadSanitizer for
    # nothing it could find.
    select=(-R '^(cli_|hash_|riff_test$)' -E '^hash_large_file_test$')
    # A report stops the process with a non-zero status, which fails its test (the command line's
    # tests run the instrumented peruton-cli and check its status).
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
    ;;
esac

peruton_install_packages
peruton_configure "$dir" "${args[@]}"
if [ "$dir" = build-tsan ]; then
  # Most of these suites are a GoogleTest program named after its test: only those are built,
  # and peruton-cli, which the suites run as a process (a script among them has no program).
  mapfile -t tests < <(ctest --test-dir "$dir" -N "${select[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
  mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\([^/:]*\): phony$/\1/p')
  programs=(peruton-cli)
  for test in "${tests[@]}"; do
    printf '%s\n' "${targets[@]}" | grep -qxF "$test" && programs+=("$test")
  done
  peruton_compile "$dir" "${programs[@]}"
else
  peruton_compile "$dir"
fi
peruton_print_options "$dir"
ctest --test-dir "$dir" --output-on-failure -j2 --timeout "$PERUTON_TEST_TIMEOUT" "${select[@]}" "$@"
