#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs each for
# SECONDS (default 60), FUZZ_PARALLEL (default 2) at a time. Corpora grow in fuzz/corpus/<target>/
# (not committed) from the generated seeds and the saved crash inputs in fuzz/regressions/<target>/;
# crashes land in fuzz/out/ (fuzz/regressions/README.md says how one becomes a regression). Exits
# non-zero when a target found something.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages clang libclang-rt-dev
seconds=${1:-60}
shift || true

# The compiler is chosen when build-fuzz/ is first configured; the options are given every time.
CC=clang CXX=clang++ peruton_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUTON_FUZZ=ON \
  -DPERUTON_WERROR=OFF -DPERUTON_SANITIZE=OFF -DPERUTON_TSAN=OFF -DPERUTON_BUILD_TESTS=OFF \
  -DPERUTON_BUILD_GUI=OFF
peruton_print_options build-fuzz >&2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd build-fuzz/bin && ls fuzz_*)
fi

# Seeds come from the same builders the tests use.
mkdir -p fuzz/out
if [ -x build-fuzz/bin/make_fuzz_seeds ]; then
  build-fuzz/bin/make_fuzz_seeds fuzz/corpus >&2
fi
mkdir -p fuzz/corpus/fuzz_fourcc
cp data/fourcc.txt fuzz/corpus/fuzz_fourcc/shipped_fourcc.txt
# The containers' readers and the format ends also start from small files real tools made.
for pair in zip_directory:zip ole_directory:ole format_end:end; do
  mkdir -p "fuzz/corpus/fuzz_${pair%%:*}"
  cp tests/structure/fixtures/"${pair##*:}"/* "fuzz/corpus/fuzz_${pair%%:*}/"
done

run_one() {
  local t=$1 rc=0
  mkdir -p "fuzz/corpus/$t" "fuzz/out/$t"
  # New inputs go to the first folder only; the regressions are read, never written.
  local corpora=("fuzz/corpus/$t")
  [ ! -d "fuzz/regressions/$t" ] || corpora+=("fuzz/regressions/$t")
  build-fuzz/bin/"$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -print_final_stats=1 -artifact_prefix="fuzz/out/$t/" "${corpora[@]}" \
    >"fuzz/out/$t.log" 2>&1 || rc=$?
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
