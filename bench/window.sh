#!/usr/bin/env bash
# The window's batch path against peruton-cli on the same 10,000 files (hashing off), whole
# processes, median of several runs; then the time of a heading click that sorts those rows;
# then the longest gap of the window's event loop while a folder of 100,000 files loads (and
# the memory each row takes beyond its texts) and while a 4 GiB file is digested.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages python3
peruton_build build
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$(pwd)/build/bin" <<'PY'
import os, random, sys
sys.path.insert(0, "bench")
import lib

work, bin_dir = sys.argv[1], sys.argv[2]
random.seed(4321)
heads = [b"PK\x03\x04", b"\0\0-lh5-", b"Rar!\x1a\x07\x00", b"BM", b"\xff\xd8\xff\xe0\0\x10JFIF\0",
         b"GIF89a", b"\x89PNG\r\n\x1a\n", b"MZ\x90\0", b"OggS\0\x02", b"", b"%PDF-1.4\n"]
exts = [".zip", ".lzh", ".rar", ".bmp", ".jpg", ".gif", ".png", ".exe", ".ogg", ".bin", ".pdf"]
files = []
for i in range(10000):
    k = i % len(heads)
    size = random.randint(100, 20000)
    body = (heads[k] + bytes(random.getrandbits(8) for _ in range(64)) + b"\0" * size)[:size]
    path = os.path.join(work, f"f{random.randrange(10**6):06d}_{i:05d}{exts[k]}")
    with open(path, "wb") as f:
        f.write(body)
    files.append(path)
listing = os.path.join(work, "list.txt")
with open(listing, "w") as f:
    f.write("\n".join(files) + "\n")

bench = os.path.join(bin_dir, "window_bench")
cli = os.path.join(bin_dir, "peruton-cli")
runs = 9
for warm in ([cli] + files, [bench, "drop", listing]):  # page cache and font cache warm
    lib.run_times(warm, 1)
m = lib.run_interleaved({"dialog": [bench, "dialog", listing], "drop": [bench, "drop", listing],
                         "cli_one": [cli, "-j", "1"] + files, "cli_default": [cli] + files}, runs)
dialog, drop, cli_one, cli_default = m["dialog"], m["drop"], m["cli_one"], m["cli_default"]
print(f"10,000 files, hashing off, median of {runs} runs")
ok = lib.report("window dialog batch / peruton-cli -j 1", dialog, cli_one, 3)
ok &= lib.report("window drop batch / peruton-cli -j 1", drop, cli_one, 3)
# The window works on one thread, file after file, so the limit holds against the command line
# doing the same on one thread; its default (one job per core) is shown for information.
print(f"for information, against peruton-cli with one job per core ({cli_default*1000:.1f} ms): "
      f"dialog {dialog / cli_default:.2f}x, drop {drop / cli_default:.2f}x")
sys.stdout.flush()
import subprocess
for mode in ("dialog", "drop"):
    subprocess.run([bench, mode, listing], stderr=subprocess.DEVNULL)
ok &= subprocess.run([bench, "sort", listing], stderr=subprocess.DEVNULL).returncode == 0

# A folder of 100,000 small files of the same kinds, and a sparse file of 4 GiB.
folder = os.path.join(work, "many")
os.mkdir(folder)
for i in range(100000):
    k = i % len(heads)
    with open(os.path.join(folder, f"g{i:06d}{exts[k]}"), "wb") as f:
        f.write(heads[k] + b"\0" * (i % 500))
sys.stdout.flush()
ok &= subprocess.run([bench, "folder", folder], stderr=subprocess.DEVNULL).returncode == 0
large = os.path.join(work, "large.bin")
with open(large, "wb") as f:
    f.truncate(4 << 30)
sys.stdout.flush()
ok &= subprocess.run([bench, "digest", large], stderr=subprocess.DEVNULL).returncode == 0
sys.exit(0 if ok else 1)
PY
