#!/usr/bin/env bash
# Times whole-file digests of `peruton-cli` against md5sum and rhash on one 1 GiB file held in the
# page cache: whole processes, interleaved in the same run, median of several runs each; then the
# peak memory of `peruton-cli --hash` from /usr/bin/time -v; then a batch of 200 files of 4 MiB
# digested with the default number of jobs against md5sum over the same files.
#   bench/hash.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages rhash time python3
peruton_build build

runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 1G /dev/urandom >"$work/data"
cat "$work/data" >/dev/null  # into the page cache: every run reads memory, not the disk
mkdir "$work/batch"
for i in $(seq 0 199); do
  dd if="$work/data" of="$work/batch/f$(printf %03d "$i").bin" bs=4M skip="$i" count=1 status=none
done

python3 - "$work/data" "$(pwd)/build/bin/peruton-cli" "$runs" <<'PY'
import re, subprocess, sys
sys.path.insert(0, "bench")
import lib

data, cli, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
commands = {
    "peruton-cli --hash": [cli, "--hash", data],
    "md5sum": ["md5sum", data],
    "peruton-cli --md5 --crc32": [cli, "--md5", "--crc32", data],
    "rhash --md5 --crc32": ["rhash", "--md5", "--crc32", data],
    "peruton-cli --crc32": [cli, "--crc32", data],
    "peruton-cli --crc16": [cli, "--crc16", data],
    "rhash --crc32": ["rhash", "--crc32", data],
}

# The same digests from both sides, so a fast wrong answer cannot pass.
def out(cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.lower()
ours, md5sum, rhash = out(commands["peruton-cli --hash"]), out(commands["md5sum"]), out(commands["rhash --md5 --crc32"])
md5 = md5sum.split()[0]
crc32 = re.search(r"\b([0-9a-f]{8})\b", out(commands["rhash --crc32"]).splitlines()[-1]).group(1)
assert f"md5 = {md5}" in ours and f"crc32 = {crc32}" in ours and md5 in rhash, (ours, md5sum, rhash)

median = lib.run_interleaved(commands, runs)

print(f"1 GiB in the page cache, median of {runs} runs each")
for name, t in median.items():
    print(f"  {name:28s} {t*1000:8.1f} ms  {1024 / t:7.0f} MiB/s")
ok = True
for ours_name, theirs_name, limit in [
    ("peruton-cli --hash", "md5sum", 1.0),
    ("peruton-cli --md5 --crc32", "rhash --md5 --crc32", 0.75),
    ("peruton-cli --crc32", "rhash --crc32", 0.3),
    ("peruton-cli --crc16", "rhash --crc32", 0.35),
]:
    ratio = median[ours_name] / median[theirs_name]
    good = ratio <= limit
    ok &= good
    print(f"{ours_name} / {theirs_name}: {ratio:.3f} (limit {limit}) {'ok' if good else 'TOO SLOW'}")

report = subprocess.run(["/usr/bin/time", "-v"] + commands["peruton-cli --hash"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True).stderr
rss_mib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1)) / 1024
good = rss_mib <= 16
ok &= good
print(f"peak memory of peruton-cli --hash: {rss_mib:.1f} MiB (limit 16) {'ok' if good else 'TOO BIG'}")

import glob, os
batch = sorted(glob.glob(os.path.join(os.path.dirname(data), "batch", "*.bin")))
batch_cmds = {"peruton-cli --hash (200 files)": [cli, "--hash"] + batch, "md5sum (200 files)": ["md5sum"] + batch}
sums = out(batch_cmds["md5sum (200 files)"]).split()[0::2]
ours_batch = out(batch_cmds["peruton-cli --hash (200 files)"])
assert all(f"md5 = {m}" in ours_batch for m in sums), "batch digests differ from md5sum"
bmed = lib.run_interleaved(batch_cmds, runs)
ratio = bmed["peruton-cli --hash (200 files)"] / bmed["md5sum (200 files)"]
good = ratio <= 0.6
ok &= good
print(f"200 files of 4 MiB, default jobs ({os.cpu_count()} cores): "
      f"{bmed['peruton-cli --hash (200 files)']*1000:.1f} ms / {bmed['md5sum (200 files)']*1000:.1f} ms"
      f" = {ratio:.3f} (limit 0.6) {'ok' if good else 'TOO SLOW'}")
sys.exit(0 if ok else 1)
PY
