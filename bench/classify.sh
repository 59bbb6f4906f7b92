#!/usr/bin/env bash
# The disguised-file scan on a Downloads-like folder made by real tools (bench/downloads.py):
# precision, recall and the share of correctly named files flagged, for `peruton-cli --only
# disguised`, for the twelve-kind `--only mismatch`, and for libmagic's extension lists
# (`file -b --extension`). Then times `peruton-cli --json` (the content type and the judgement on,
# as by default) and `peruton-cli --json --no-content` over 10,000 small files against `file -b`,
# the latter also against a plain C loop that only opens each file and reads its first 1024 bytes
# (whole processes, median of several runs), the time the magic rules alone take a file (here
# and on /usr/bin), and the peak memory with the content type at 2,000 and 10,000 files.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages
peruton_build build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/readloop" bench/readloop.c
python3 bench/downloads.py "$work/downloads"
python3 - "$work" "$(pwd)/build/bin/peruton-cli" <<'PY'
import json, os, random, subprocess, sys
sys.path.insert(0, "bench")
import lib

work, cli = sys.argv[1], sys.argv[2]
folder = os.path.join(work, "downloads")
truth = {}
with open(os.path.join(folder, "truth.tsv")) as f:
    for line in f:
        name, disguised = line.rstrip("\n").split("\t")
        truth[name] = disguised == "1"
os.remove(os.path.join(folder, "truth.tsv"))


def figures(label, flagged):
    tp = sum(1 for n in flagged if truth[n])
    fp = len(flagged) - tp
    disguised = sum(truth.values())
    correct = len(truth) - disguised
    precision = tp / len(flagged) if flagged else 1.0
    recall = tp / disguised
    share = fp / correct
    print(f"{label:42s} flagged {len(flagged):3d}  precision {precision:.3f}  recall {recall:.3f}"
          f"  correctly named flagged {100 * share:.1f} % ({fp} of {correct})")
    return precision, recall, share, flagged


print(f"{len(truth)} files: {len(truth) - sum(truth.values())} correctly named, "
      f"{sum(truth.values())} disguised")
rows = [json.loads(line) for line in subprocess.run(
    [cli, "-r", "--json", "--only", "disguised", folder], capture_output=True, check=False,
    text=True).stdout.splitlines()]
p, r, share, flagged = figures("peruton-cli -r --only disguised",
                               {os.path.basename(row["path"]) for row in rows})
rows = [json.loads(line) for line in subprocess.run(
    [cli, "-r", "--json", "--only", "mismatch", folder], capture_output=True, check=False,
    text=True).stdout.splitlines()]
figures("peruton-cli -r --only mismatch", {os.path.basename(row["path"]) for row in rows})
magic = set()
for name in truth:
    exts = subprocess.run(["file", "-b", "--extension", os.path.join(folder, name)],
                          capture_output=True, text=True).stdout.strip()
    ext = os.path.splitext(name)[1].lower().lstrip(".")
    if exts != "???" and ext and ext not in exts.split("/"):
        magic.add(name)
figures("file -b --extension (libmagic)", magic)
for name in sorted(flagged):
    if not truth[name]:
        print(f"  correctly named but flagged: {name}")
for name in sorted(n for n in truth if truth[n] and n not in flagged):
    print(f"  disguised but not flagged: {name}")
accurate = p >= 0.99 and r >= 0.98 and share <= 0.005
print(f"targets precision >= 0.99, recall >= 0.98, at most 0.5 % flagged: "
      f"{'ok' if accurate else 'MISSED'}")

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
    # Every seventh file is named as the next kind: the judgement has disguised files to find.
    path = os.path.join(work, f"f{i:05d}{exts[(k + (i % 7 == 0)) % len(exts)]}")
    with open(path, "wb") as f:
        f.write(body)
    files.append(path)

runs = 7
plain_cmd = [cli, "--json", "--no-content"] + files
ours_cmd = [cli, "--json"] + files
lib.run_times(ours_cmd, 1)  # page cache warm
m = lib.run_interleaved({"plain": plain_cmd, "ours": ours_cmd, "file": ["file", "-b"] + files,
                         "floor": [os.path.join(work, "readloop")] + files}, runs)
plain, ours, theirs, floor = m["plain"], m["ours"], m["file"], m["floor"]
print(f"10,000 files, median of {runs} runs")
# With the default one job per core each must reach 1/15 of file's time.
ok = lib.report("peruton-cli --json / file -b", ours, theirs, 1 / 15)
ok &= lib.report("peruton-cli --json --no-content / file -b", plain, theirs, 1 / 15)
ok &= lib.report("peruton-cli --json --no-content / read loop", plain, floor, 1.5)
# The magic rules alone, on these files' first bytes and on a folder of programs.
magic_bench = os.path.join(os.path.dirname(cli), "magic_bench")
for folder in (work, "/usr/bin"):
    out = subprocess.run([magic_bench, folder], capture_output=True, text=True).stdout.strip()
    print(f"content type's magic rules, {folder}: {out}")
rss_small = lib.peak_rss_mib([cli, "--json"] + files[:2000])
rss = lib.peak_rss_mib(ours_cmd)
flat = rss <= 16 and rss - rss_small <= 2
print(f"peak memory of peruton-cli --json: {rss_small:.1f} MiB at 2,000 files, "
      f"{rss:.1f} MiB at 10,000 (limit 16, growth at most 2) {'ok' if flat else 'TOO BIG'}")
sys.exit(0 if ok and flat and accurate else 1)
PY
