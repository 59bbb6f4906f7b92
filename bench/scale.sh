#!/usr/bin/env bash
# Memory and time of `peruton-cli -r --json` as the number of files grows: 20,000 and 200,000
# small files in folders of 1,000. Peak memory must not grow with the files (at most 4 MiB more at
# 200,000), nor the time per file; with --sort each file may add at most 256 bytes to the paths.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${PERUTON_CLI:-}" ]; then
  source scripts/setup.sh
  peruton_install_packages python3
  peruton_build build
  PERUTON_CLI=$(pwd)/build/bin/peruton-cli
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$PERUTON_CLI" <<'PY'
import os, sys, time
sys.path.insert(0, "bench")
import lib

work, cli = sys.argv[1], sys.argv[2]
heads = [b"PK\x03\x04", b"GIF89a", b"MZ", b"%PDF-1.4\n", b"hello"]
exts = [".zip", ".gif", ".exe", ".pdf", ".txt"]

def make_tree(root, count):
    """count files of 5 to 64 bytes, 1,000 to a folder; returns the bytes of their paths."""
    path_bytes = 0
    for i in range(count):
        folder = os.path.join(root, f"d{i // 1000:04d}")
        if i % 1000 == 0:
            os.makedirs(folder)
        path = os.path.join(folder, f"f{i:07d}{exts[i % 5]}")
        with open(path, "wb") as f:
            f.write(heads[i % 5] + b"\0" * (i % 59))
        path_bytes += len(path)
    return path_bytes

def measure(root, extra):
    cmd = [cli, "-r", "--json"] + extra + [root]
    lib.run_times(cmd, 1)  # page cache warm
    seconds = lib.median(lib.run_times(cmd, 3))
    return seconds, lib.peak_rss_mib(cmd)

results = {}
for count in (20000, 200000):
    root = os.path.join(work, f"t{count}")
    os.makedirs(root)
    path_bytes = make_tree(root, count)
    plain = measure(root, [])
    sorted_ = measure(root, ["--sort", "name"])
    results[count] = (path_bytes, plain, sorted_)
    print(f"{count:,} files: {plain[0]:.2f} s ({plain[0] / count * 1e6:.1f} us/file), "
          f"peak {plain[1]:.1f} MiB; --sort name: {sorted_[0]:.2f} s, peak {sorted_[1]:.1f} MiB")

(p20, (t20, m20), (_, s20)), (p200, (t200, m200), (_, s200)) = results[20000], results[200000]
ok = True
grow = m200 - m20
verdict = "ok" if grow <= 4 else "GROWS"
ok &= grow <= 4
print(f"peak memory 200,000 - 20,000 files: {grow:+.1f} MiB (limit +4) {verdict}")
per_file = (t200 / 200000) / (t20 / 20000)
verdict = "ok" if per_file <= 1.25 else "GROWS"
ok &= per_file <= 1.25
print(f"time per file 200,000 / 20,000: {per_file:.2f} (limit 1.25) {verdict}")
row = (s200 - s20) * 1048576 / 180000 - (p200 - p20) / 180000
verdict = "ok" if row <= 256 else "TOO BIG"
ok &= row <= 256
print(f"--sort: bytes per file above its path: {row:.0f} (limit 256) {verdict}")
sys.exit(0 if ok else 1)
PY
