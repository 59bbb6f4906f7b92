#!/usr/bin/env bash
# Times whole-file digests of `peruton-cli` against md5sum, rhash and hashdeep, whole processes,
# interleaved in the same run, median of several runs each, all files in the page cache:
#   - one 1 GiB file, every digest alone and together, and a plain copy of it to /dev/null, which
#     the runs without MD5 are held to;
#   - the same file's SHA-256 against sha256sum and openssl dgst, and SHA-256, MD5 and CRC-32 in
#     one pass against the slowest of them alone;
#   - a batch of 200 files of 4 MiB and one of 20,000 files of 1-64 KiB, with the default jobs;
#     --check of a SHA256SUMS over the 200 files against sha256sum -c;
#   - the peak memory of peruton-cli --hash on the single file and on the batches, and of the SHA
#     pass and the check.
# Before timing anything it checks that peruton-cli's digests equal md5sum's, sha256sum's and the
# single-file digester's on every file. Prints the MD5 lane kernel in use and its width, and
# whether the CPU has SHA extensions (the SHA targets are set for a CPU that has them).
#   bench/hash.sh [RUNS]   (default 9: the medians of one file move by some 3% from run to run
#                          with 5)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages rhash hashdeep time python3 openssl
peruton_build build

runs=${1:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 1G /dev/urandom >"$work/data"
cat "$work/data" >/dev/null  # into the page cache: every run reads memory, not the disk
mkdir "$work/batch" "$work/small"
for i in $(seq 0 199); do
  dd if="$work/data" of="$work/batch/f$(printf %03d "$i").bin" bs=4M skip="$i" count=1 status=none
done

python3 - "$work" "$(pwd)/build/bin" "$runs" <<'PY'
import json, os, random, re, subprocess, sys
sys.path.insert(0, "bench")
import lib

work, bin_dir, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = os.path.join(work, "data")
cli = os.path.join(bin_dir, "peruton-cli")
check = os.path.join(bin_dir, "digest_check")

# 20,000 files of 1-64 KiB cut from the random data.
random.seed(13)
with open(data, "rb") as f:
    blob = f.read(64 << 20)
small = []
for i in range(20000):
    n = random.randint(1024, 65536)
    start = random.randrange(0, len(blob) - n)
    path = os.path.join(work, "small", f"s{i:05d}")
    with open(path, "wb") as out:
        out.write(blob[start:start + n])
    small.append(path)
del blob
# The 2.5 GB just written would otherwise be written back to the disk during the first rows,
# the flusher taking a core from whatever runs then.
os.sync()
batch = sorted(os.path.join(work, "batch", n) for n in os.listdir(os.path.join(work, "batch")))

def out(cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout

kernel, width = out([check]).split()
print(f"MD5 lanes: {kernel}, {width} wide")
with open("/proc/cpuinfo") as f:
    sha_ni = " sha_ni" in f.read()
print(f"SHA extensions (sha_ni): {'yes' if sha_ni else 'no: the SHA targets are set for a CPU with them'}")

# The same digests from every side, so a fast wrong answer cannot pass: peruton-cli against
# md5sum and against the single-file digester, on every file of every case.
def check_files(paths, label):
    ours = {}
    for line in out([cli, "--json", "--hash"] + paths).splitlines():
        row = json.loads(line)
        ours[row["path"]] = (row["md5"], row["crc16"], row["crc32"])
    sums = dict(reversed(l.split("  ", 1)) for l in out(["md5sum"] + paths).splitlines())
    single = {}
    for line in out([check] + paths).splitlines()[1:]:
        md5, crc16, crc32, path = line.split(" ", 3)
        single[path] = (md5.lower(), crc16.lower(), crc32.lower())
    for p in paths:
        assert ours[p][0] == sums[p], f"{label}: {p}: md5 {ours[p][0]} != md5sum {sums[p]}"
        assert ours[p] == single[p], f"{label}: {p}: {ours[p]} != single-file {single[p]}"
    print(f"{label}: digests equal md5sum's and the single-file digester's on all {len(paths)} files")

check_files([data], "1 GiB")
check_files(batch, "200 files")
check_files(small, "20,000 files")

# SHA-256 from peruton-cli's single-file run and batch equals sha256sum's; --check of the batch's
# SHA256SUMS says OK for every file, as sha256sum -c does.
def sha256sums(paths):
    return dict(reversed(l.split("  ", 1)) for l in out(["sha256sum"] + paths).splitlines())
for paths, label in (([data], "1 GiB"), (batch, "200 files")):
    ours = {json.loads(l)["path"]: json.loads(l)["sha256"]
            for l in out([cli, "--json", "--sha256", "--md5", "--crc32"] + paths).splitlines()}
    assert ours == sha256sums(paths), f"{label}: SHA-256 differs from sha256sum"
    print(f"{label}: SHA-256 equals sha256sum's on all {len(paths)} files")
sums_file = os.path.join(work, "SHA256SUMS")
with open(sums_file, "w") as f:
    f.write(out(["sha256sum"] + batch))
assert out([cli, "--check", sums_file]) == out(["sha256sum", "-c", sums_file]), "--check differs"
print("200 files: --check says what sha256sum -c says")
crc32 = re.search(r"\b([0-9a-f]{8})\b",
                  out(["rhash", "--crc32", data]).lower().splitlines()[-1]).group(1)
assert f"crc32 = {crc32}" in out([cli, "--hash", data]).lower(), "crc32 differs from rhash"

ok = True
def rows(title, commands, limits):
    global ok
    median = lib.run_interleaved(commands, runs)
    print(f"{title}, median of {runs} runs each")
    for name, t in median.items():
        print(f"  {name:34s} {t*1000:9.1f} ms")
    for ours, theirs, limit in limits:
        ok &= lib.report(f"  {ours} / {theirs}", median[ours], median[theirs], limit)

rows("1 GiB in the page cache", {
    "peruton-cli --hash": [cli, "--hash", data],
    "peruton-cli --md5": [cli, "--md5", data],
    "md5sum": ["md5sum", data],
    "peruton-cli --md5 --crc32": [cli, "--md5", "--crc32", data],
    "rhash --md5 --crc32": ["rhash", "--md5", "--crc32", data],
    "peruton-cli --crc32": [cli, "--crc32", data],
    "peruton-cli --crc16": [cli, "--crc16", data],
    "rhash --crc32": ["rhash", "--crc32", data],
    "cat > /dev/null": ["sh", "-c", 'exec cat "$0" >/dev/null', data],
}, [
    ("peruton-cli --hash", "md5sum", 0.88),
    ("peruton-cli --md5", "md5sum", 0.85),
    ("peruton-cli --md5 --crc32", "rhash --md5 --crc32", 0.75),
    ("peruton-cli --crc32", "rhash --crc32", 0.3),
    ("peruton-cli --crc16", "rhash --crc32", 0.35),
    # Without MD5 a run is bound by reading: it may take at most a tenth longer than a copy.
    ("peruton-cli --crc32", "cat > /dev/null", 1.1),
    ("peruton-cli --crc16", "cat > /dev/null", 1.1),
])

# The one-pass row is held to the slowest of its three engines alone, whichever that is here.
sha_rows = {
    "peruton-cli --sha256": [cli, "--sha256", data],
    "sha256sum": ["sha256sum", data],
    "openssl dgst -sha256": ["openssl", "dgst", "-sha256", data],
    "peruton-cli --sha256 --md5 --crc32": [cli, "--sha256", "--md5", "--crc32", data],
    "peruton-cli --md5": [cli, "--md5", data],
    "peruton-cli --crc32": [cli, "--crc32", data],
}
median = lib.run_interleaved(sha_rows, runs)
print(f"1 GiB in the page cache, SHA-256, median of {runs} runs each")
for name, t in median.items():
    print(f"  {name:34s} {t*1000:9.1f} ms")
slowest = max(("peruton-cli --sha256", "peruton-cli --md5", "peruton-cli --crc32"),
              key=lambda name: median[name])
ok &= lib.report("  peruton-cli --sha256 / sha256sum", median["peruton-cli --sha256"],
                 median["sha256sum"], 0.5)
ok &= lib.report("  peruton-cli --sha256 / openssl dgst -sha256", median["peruton-cli --sha256"],
                 median["openssl dgst -sha256"], 1.1)
ok &= lib.report(f"  peruton-cli --sha256 --md5 --crc32 / {slowest}",
                 median["peruton-cli --sha256 --md5 --crc32"], median[slowest], 1.15)

cores = os.cpu_count()
rows(f"SHA256SUMS of 200 files of 4 MiB, default jobs ({cores} cores)", {
    "peruton-cli --check SHA256SUMS": [cli, "--check", sums_file],
    "sha256sum -c SHA256SUMS": ["sha256sum", "-c", sums_file],
}, [
    ("peruton-cli --check SHA256SUMS", "sha256sum -c SHA256SUMS", 0.6),
])

rows(f"200 files of 4 MiB, default jobs ({cores} cores)", {
    "peruton-cli --hash (200 files)": [cli, "--hash"] + batch,
    "md5sum (200 files)": ["md5sum"] + batch,
    "peruton-cli --md5 (200 files)": [cli, "--md5"] + batch,
    "hashdeep -c md5 (200 files)": ["hashdeep", "-c", "md5"] + batch,
}, [
    ("peruton-cli --hash (200 files)", "md5sum (200 files)", 0.15),
    ("peruton-cli --md5 (200 files)", "hashdeep -c md5 (200 files)", 0.25),
])

rows(f"20,000 files of 1-64 KiB, default jobs ({cores} cores)", {
    "peruton-cli --hash (20,000 files)": [cli, "--hash"] + small,
    "md5sum (20,000 files)": ["md5sum"] + small,
}, [
    ("peruton-cli --hash (20,000 files)", "md5sum (20,000 files)", 0.3),
])

def peak(cmd, label, limit):
    global ok
    report = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True).stderr
    mib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1)) / 1024
    good = mib <= limit
    ok &= good
    print(f"peak memory of peruton-cli {label}: {mib:.1f} MiB (limit {limit}) {'ok' if good else 'TOO BIG'}")

peak([cli, "--hash", data], "--hash, 1 GiB", 16)
peak([cli, "--hash"] + batch, "--hash, 200 files", 32)
peak([cli, "--hash"] + small, "--hash, 20,000 files", 32)
peak([cli, "--sha256", "--md5", "--crc32", data], "--sha256 --md5 --crc32, 1 GiB", 16)
peak([cli, "--check", sums_file], "--check, 200 files", 32)
sys.exit(0 if ok else 1)
PY
