#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs each for
# SECONDS (default 60), FUZZ_PARALLEL (default 2) at a time. Corpora grow in fuzz/corpus/<target>/ (not committed);
# crashes land in fuzz/out/. Exits non-zero when a target found something.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages clang libclang-rt-dev
seconds=${1:-60}
shift || true

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPERUTON_FUZZ=ON -DPERUTON_BUILD_TESTS=OFF -DPERUTON_BUILD_GUI=OFF >&2
fi
cmake --build build-fuzz >&2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd build-fuzz/bin && ls fuzz_*)
fi

# Seeds come from the same builders the tests use.
mkdir -p fuzz/out
if [ -x build-fuzz/bin/make_fuzz_seeds ]; then
  build-fuzz/bin/make_fuzz_seeds fuzz/corpus >&2
fi

run_one() {
  local t=$1
  mkdir -p "fuzz/corpus/$t" "fuzz/out/$t"
  build-fuzz/bin/"$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -print_final_stats=1 -artifact_prefix="fuzz/out/$t/" "fuzz/corpus/$t" \
    >"fuzz/out/$t.log" 2>&1
  local rc=$?
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "fuzz/out/$t.log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "fuzz/out/$t.log" | tail -1 || true)
  echo "$t: exit $rc, ${runs:-?} executions, ${cov:-cov: ?}, corpus $(ls "fuzz/corpus/$t" | wc -l) inputs"
  return $rc
}

status=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "${FUZZ_PARALLEL:-2}" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
