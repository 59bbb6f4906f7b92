#!/usr/bin/env bash
# Counts, with strace, the read calls that peruton-cli makes on AVI files and how often one run
# loads the codec catalogue (fourcc.txt and the FFmpeg libraries).
#   bench/avi_reads.sh [BUILD_DIR]      default: build
# Checks: each AVI file costs at most 3 reads beyond the 1024-byte header read; one run that
# inspects several AVI files opens fourcc.txt and libavformat once; a run on files that are not
# AVI loads no FFmpeg library; neither binary links FFmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/bin/peruton-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
command -v strace >/dev/null || apt-get install -y strace >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# AVI files built byte by byte: typical headers, a walk that runs to offset 2046, and stream
# header sizes that step far past the header area.
python3 - "$work" <<'EOF'
import os, struct, sys
d = sys.argv[1]
le32 = lambda x: struct.pack('<I', x & 0xFFFFFFFF)
chunk = lambda cid, body: cid + le32(len(body)) + body
lst = lambda kind, body: chunk(b'LIST', kind + body)
avih = lambda w, h: bytes(32) + le32(w) + le32(h) + bytes(16)
def strh(kind, handler, scale, rate):
    return (kind + handler + bytes(12) + le32(scale) + le32(rate)).ljust(56, b'\0')
def strl(kind, handler, scale, rate, code=b'\0\0\0\0'):
    return lst(b'strl', chunk(b'strh', strh(kind, handler, scale, rate)) +
               chunk(b'strf', bytes(16) + code + bytes(20)))
def riff(hdrl, tail_size):
    body = b'AVI ' + lst(b'hdrl', hdrl)
    return chunk(b'RIFF', body) + b'\0' * tail_size
streams = strl(b'vids', b'XVID', 1001, 30000, b'XVID') + strl(b'auds', b'\0\0\0\0', 1, 48000)
files = {
    'typical.avi': riff(chunk(b'avih', avih(640, 480)) + streams + chunk(b'JUNK', bytes(3000)), 5 << 20),
    'to_the_limit.avi': riff(chunk(b'avih', avih(720, 576)) + streams +
                             b''.join(b'fill' + le32(0) for _ in range(250)), 1 << 20),
    'huge_strh.avi': riff(chunk(b'avih', avih(320, 240)) + b'strh' + le32(0x7FFFFFF0) +
                          strh(b'vids', b'DIVX', 1, 25), 0),
}
for name, data in files.items():
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
# The big stream header body is stepped over, not read: give the file the length it claims.
os.truncate(os.path.join(d, 'huge_strh.avi'), 0x80000100)
for i in range(5):
    os.link(os.path.join(d, 'typical.avi'), os.path.join(d, f'copy{i}.avi'))
with open(os.path.join(d, 'plain.zip'), 'wb') as f:
    f.write(b'PK\3\4' + bytes(4000))
EOF

avis=("$work"/typical.avi "$work"/to_the_limit.avi "$work"/huge_strh.avi "$work"/copy*.avi)
fail=0

echo "== strace -c: one run over ${#avis[@]} AVI files (-j 1)"
strace -f -c -e trace=read,pread64,openat -o "$work/summary" "$cli" -j 1 "${avis[@]}" >/dev/null
sed -n '1,/^-*$/p;/total/p;/read/p;/openat/p' "$work/summary" | awk '!seen[$0]++'

echo
echo "== read calls per AVI file (the first is the 1024-byte header read)"
for jobs in 1 2; do
  strace -f -y -e trace=read,pread64,openat -o "$work/trace$jobs" "$cli" -j "$jobs" "${avis[@]}" \
    >/dev/null
done
printf '%-20s %8s %8s %s\n' file reads beyond verdict
for f in "${avis[@]}"; do
  n=$(grep -cE "(read|pread64)\([0-9]+<$f>" "$work/trace1" || true)
  beyond=$((n - 1))
  verdict=ok
  if [ "$beyond" -gt 3 ]; then verdict=FAIL; fail=1; fi
  printf '%-20s %8d %8d %s\n' "$(basename "$f")" "$n" "$beyond" "$verdict"
done

echo
echo "== catalogue loads per run"
for jobs in 1 2; do
  fourcc=$(grep -cE 'openat\(.*/fourcc\.txt", [^)]*\) = [0-9]' "$work/trace$jobs" || true)
  avformat=$(grep -cE 'openat\(.*libavformat\.so[^"]*", [^)]*\) = [0-9]' "$work/trace$jobs" || true)
  verdict=ok
  if [ "$fourcc" -ne 1 ] || [ "$avformat" -gt 1 ]; then verdict=FAIL; fail=1; fi
  echo "-j $jobs: fourcc.txt opened $fourcc time(s), libavformat opened $avformat time(s): $verdict"
done

echo
echo "== a run without AVI files loads no FFmpeg library"
strace -f -e trace=openat -o "$work/plain" "$cli" "$work/plain.zip" >/dev/null
if grep -qE 'libav(format|codec)\.so' "$work/plain"; then
  echo "FAIL: FFmpeg was loaded"
  fail=1
else
  echo "ok: no libavformat / libavcodec opened"
fi

echo
echo "== ldd lists no FFmpeg library"
for bin in "$build"/bin/peruton-cli "$build"/bin/peruton; do
  [ -x "$bin" ] || continue
  if ldd "$bin" | grep -E 'libav(format|codec|util)'; then
    echo "FAIL: $(basename "$bin") links FFmpeg"
    fail=1
  else
    echo "ok: $(basename "$bin")"
  fi
done
exit "$fail"
