#!/usr/bin/env bash
# Memory and time of peruton-cli over 20 AVI files with hostile codec catalogues given by
# --fourcc and --drivers, beside the shipped catalogue: peak resident memory (/usr/bin/time -v)
# and wall seconds, the best of RUNS runs.
#   bench/catalogue.sh [BUILD_DIR] [RUNS]      defaults: build, 3
# Files over the 4 MiB bound are refused with a note on stderr, so they cost as little as no
# catalogue; the rows at the bound show what an accepted hostile catalogue costs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cli=$build/bin/peruton-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source tests/avi_file.sh
for i in $(seq 1 20); do write_avi "$work/v$i.avi" "$(printf 'C%03d' "$i")"; done
python3 - "$work" <<'EOF_PY'
import os, random, sys
d = sys.argv[1]
mib = 1 << 20
random.seed(1)
def write(name, data):
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
write('newlines-10MB.txt', b'\n' * 10_000_000)
write('line-100MB.txt', b'a' * 100_000_000)
write('newlines-4MiB.txt', b'\n' * (4 * mib))
# Letters at random: about as many different four-byte runs as bytes, the index's worst case.
write('line-4MiB.txt', bytes(random.choice(b'ABCDEFGHIJKLMNOPQRSTUVWXYZ') for _ in range(4 * mib)))
write('lines-4MiB.txt', b''.join(b'vidc.%04d = driver\n' % (i % 10000) for i in range(4 * mib // 19)))
EOF_PY

# measure LABEL ARGS...: the best wall time of $runs runs and the peak memory of that run.
measure() {
  local label=$1 best="" rss="" t r
  shift
  for ((k = 0; k < runs; k++)); do
    /usr/bin/time -v "$cli" "$@" "$work"/v*.avi >/dev/null 2>"$work/time.txt" || true
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
          for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
    r=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$t rss=$r
    fi
  done
  local note
  note=$(grep -m1 '^peruton-cli:' "$work/time.txt" | cut -c1-70 || true)
  printf '%-34s %8s KiB %7s s  %s\n' "$label" "$rss" "$best" "$note"
}

printf '%-34s %12s %9s  %s\n' catalogue 'peak RSS' seconds 'first note'
measure "shipped fourcc.txt"
measure "--fourcc 10 MB of newlines" --fourcc "$work/newlines-10MB.txt"
measure "--fourcc one 100 MB line" --fourcc "$work/line-100MB.txt"
measure "--drivers 10 MB of newlines" --drivers "$work/newlines-10MB.txt"
measure "--drivers one 100 MB line" --drivers "$work/line-100MB.txt"
measure "--fourcc 4 MiB of newlines" --fourcc "$work/newlines-4MiB.txt"
measure "--fourcc one 4 MiB line" --fourcc "$work/line-4MiB.txt"
measure "--drivers 4 MiB of newlines" --drivers "$work/newlines-4MiB.txt"
measure "--drivers one 4 MiB line" --drivers "$work/line-4MiB.txt"
measure "--drivers 4 MiB of driver lines" --drivers "$work/lines-4MiB.txt"
