"""Data after a format's end: archives and programs appended to real images, PDFs, RIFF files and
programs, an image put before a ZIP, and clean controls that must stay quiet.

    python3 bench/trailing.py WORK PERUTON_CLI

Every appended case must be reported at the offset where its carrier ends, with the kind of what
was appended; no clean control may be reported. Prints each miss and a verdict line.
"""
import glob
import json
import os
import shutil
import subprocess
import sys


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def carriers(work):
    """Real files of each kind that has a findable end, made by real tools."""
    out = {}
    for n, size in enumerate(("64x48", "320x200")):
        for ext in ("png", "jpg", "gif", "bmp"):
            path = os.path.join(work, f"img{n}.{ext}")
            run(["convert", "-size", size, f"plasma:fractal", "-seed", str(n), path])
            out[path] = ext
    for n in range(2):
        wav = os.path.join(work, f"tone{n}.wav")
        run(["ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", f"sine=frequency={440 * (n + 1)}:duration=1",
             "-y", wav])
        out[wav] = "wav"
        avi = os.path.join(work, f"clip{n}.avi")
        run(["ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
             "-t", "1", "-c:v", "mjpeg", "-y", avi])
        out[avi] = "avi"
    src = os.path.join(work, "hello.c")
    with open(src, "w") as f:
        f.write('#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n')
    for n, flags in enumerate(([], ["-s"])):
        exe = os.path.join(work, f"hello{n}.exe")
        run(["x86_64-w64-mingw32-gcc", *flags, "-o", exe, src])
        out[exe] = "exe"
        elf = os.path.join(work, f"hello{n}")
        run(["gcc", *flags, "-o", elf, src])
        out[elf] = "elf"
    # PDFs from Ghostscript, and the system's own where there are some.
    for n in range(2):
        ps = os.path.join(work, f"page{n}.ps")
        with open(ps, "w") as f:
            f.write(f"%!PS\n/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page {n}) show "
                    "showpage\n")
        pdf = os.path.join(work, f"gs{n}.pdf")
        run(["ps2pdf", ps, pdf])
        out[pdf] = "pdf"
    for n, path in enumerate(sorted(glob.glob("/usr/share/doc/**/*.pdf", recursive=True))[:2]):
        copy = os.path.join(work, f"doc{n}.pdf")
        shutil.copy(path, copy)
        out[copy] = "pdf"
    return out


def payloads(work):
    """What is appended: a ZIP, a 7-Zip archive, a Windows program; their kinds in the database."""
    d = os.path.join(work, "payload")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "secret.txt"), "w") as f:
        f.write("the payload\n" * 100)
    zip_path = os.path.join(work, "payload.zip")
    run(["zip", "-q", "-j", zip_path, os.path.join(d, "secret.txt")])
    seven = os.path.join(work, "payload.7z")
    run(["7z", "a", "-bd", seven, os.path.join(d, "secret.txt")])
    return {"zip": (read(zip_path), "application/zip"),
            "7z": (read(seven), "application/x-7z-compressed"),
            "exe": (read(os.path.join(work, "hello1.exe")), None)}


def main():
    work, cli = sys.argv[1], sys.argv[2]
    made = os.path.join(work, "made")
    cases = os.path.join(work, "cases")
    os.makedirs(made, exist_ok=True)
    os.makedirs(cases, exist_ok=True)
    bases = carriers(made)
    loads = payloads(made)
    expected = {}  # case -> (offset, payload type or None for any known type) or None when clean
    for path, kind in sorted(bases.items()):
        data = read(path)
        stem = os.path.basename(path)
        clean = os.path.join(cases, f"clean-{stem}")
        write(clean, data)
        expected[clean] = None
        for load, (payload, _) in loads.items():
            case = os.path.join(cases, f"{load}-after-{stem}")
            write(case, data + payload)
            expected[case] = (len(data), load)
    # A PNG put before a ZIP that still opens: the archive's offsets are mended by zip -A.
    png = read(os.path.join(made, "img1.png"))
    polyglot = os.path.join(cases, "png-before.zip")
    write(polyglot, png + loads["zip"][0])
    run(["zip", "-q", "-A", polyglot])
    expected[polyglot] = (len(png), "zip")
    # Clean controls beyond the carriers: system images, a PDF with an incremental update, a ZIP
    # with a comment, an MP3 with an ID3v1 tag, a signed program, a JPEG with zero padding.
    controls = []
    for pattern in ("/usr/share/icons/**/*.png", "/usr/share/pixmaps/*.png",
                    "/usr/share/**/*.jpg", "/usr/share/**/*.gif"):
        controls += sorted(glob.glob(pattern, recursive=True))[:40]
    for n, path in enumerate(controls):
        copy = os.path.join(cases, f"system{n}-{os.path.basename(path)}")
        shutil.copy(path, copy)
        expected[copy] = None
    pdf = read(os.path.join(made, "gs0.pdf"))
    if pdf:
        update = (b"\n99 0 obj\n<< /Producer (an incremental update) >>\nendobj\n"
                  b"xref\n99 1\n0000000000 00000 n \ntrailer\n<< /Size 100 >>\n"
                  b"startxref\n0\n%%EOF\n")
        case = os.path.join(cases, "updated.pdf")
        write(case, pdf + update)
        expected[case] = None
    commented = os.path.join(cases, "commented.zip")
    shutil.copy(os.path.join(made, "payload.zip"), commented)
    subprocess.run(["zip", "-q", "-z", commented], input=b"a comment on the archive\n",
                   check=True)
    expected[commented] = None
    mp3 = os.path.join(cases, "tagged.mp3")
    run(["ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "sine=duration=1", "-write_id3v1", "1",
         "-metadata", "title=tone", "-y", mp3])
    expected[mp3] = None
    if shutil.which("osslsigncode"):
        key = os.path.join(made, "key.pem")
        cert = os.path.join(made, "cert.pem")
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
             "-out", cert, "-subj", "/CN=bench", "-days", "30"])
        signed = os.path.join(cases, "signed.exe")
        run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in",
             os.path.join(made, "hello0.exe"), "-out", signed])
        expected[signed] = None
    padded = os.path.join(cases, "padded.jpg")
    write(padded, read(os.path.join(made, "img1.jpg")) + b"\0" * 4096)
    expected[padded] = None

    rows = {}
    out = subprocess.run([cli, "--json", "-r", cases], capture_output=True, text=True,
                         check=False).stdout
    for line in out.splitlines():
        row = json.loads(line)
        rows[row["path"]] = row
    found = wrong = missed = clean_reported = 0
    for case, want in sorted(expected.items()):
        got = rows.get(case, {}).get("trailing")
        if want is None:
            if got:
                clean_reported += 1
                print(f"  clean but reported: {os.path.basename(case)} {got}")
            continue
        offset, load = want
        load_type = loads[load][1]
        if not got:
            missed += 1
            print(f"  missed: {os.path.basename(case)} (appended at {offset})")
        elif got["offset"] != offset or (load_type and got["content_type"] != load_type) or \
                (not load_type and got["content_type"] is None):
            wrong += 1
            print(f"  wrong: {os.path.basename(case)} {got}, expected offset {offset} {load_type}")
        else:
            found += 1
    appended = sum(1 for w in expected.values() if w)
    clean = len(expected) - appended
    print(f"{appended} appended cases: {found} found at the exact offset with the right kind, "
          f"{wrong} wrong, {missed} missed; {clean} clean controls: {clean_reported} reported")
    ok = found == appended and clean_reported == 0
    print(f"targets every appended case found exactly, no clean control reported: "
          f"{'ok' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
