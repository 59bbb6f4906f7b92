#!/usr/bin/env bash
# Times `peruton-cli --json` over 10,000 mixed files against `file -b` and against a plain C loop
# that only opens each file and reads its first 1024 bytes; whole processes, median of several runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages file python3
peruton_build build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/readloop" bench/readloop.c
python3 - "$work" "$(pwd)/build/bin/peruton-cli" <<'PY'
import os, random, sys
sys.path.insert(0, "bench")
import lib

work, cli = sys.argv[1], sys.argv[2]
random.seed(1234)
heads = [
    b"PK\x03\x04", b"\0\0-lh5-", b"Rar!\x1a\x07\x00", b"MSCF\0\0\0\0", b"BM",
    b"\xff\xd8\xff\xe0\0\x10JFIF\0", b"GIF89a", b"\x89PNG\r\n\x1a\n",
    b"MZ\x90\0" + b"\0" * 60 + b"This program cannot be run in DOS mode.",
    b"RIFF\0\0\0\0WAVEfmt ", b"\x30\x26\xb2\x75\x8e\x66\xcf\x11", b"OggS\0\x02",
    b"", b"#!/bin/sh\n", b"%PDF-1.4\n",
]
exts = [".zip", ".lzh", ".rar", ".cab", ".bmp", ".jpg", ".gif", ".png", ".exe", ".wav",
        ".wmv", ".ogg", ".bin", ".sh", ".pdf"]
files = []
for i in range(10000):
    k = i % len(heads)
    size = random.randint(100, 20000)
    body = heads[k] + bytes(random.getrandbits(8) for _ in range(min(64, size)))
    body = (body + b"\0" * size)[:size]
    path = os.path.join(work, f"f{i:05d}{exts[k]}")
    with open(path, "wb") as f:
        f.write(body)
    files.append(path)

runs = 7
lib.run_times([cli, "--json"] + files, 1)  # page cache warm
m = lib.run_interleaved({"ours": [cli, "--json"] + files, "file": ["file", "-b"] + files,
                         "floor": [os.path.join(work, "readloop")] + files}, runs)
ours, theirs, floor = m["ours"], m["file"], m["floor"]
print(f"10,000 files, median of {runs} runs")
# 1/8 with one job; with the default one job per core it must reach 1/15.
ok = lib.report("peruton-cli --json / file -b", ours, theirs, 1 / 15)
ok &= lib.report("peruton-cli --json / read loop", ours, floor, 1.5)
rss = lib.peak_rss_mib([cli, "--json"] + files)
print(f"peak memory of peruton-cli --json: {rss:.1f} MiB (limit 16) {'ok' if rss <= 16 else 'TOO BIG'}")
sys.exit(0 if ok and rss <= 16 else 1)
PY
