#!/usr/bin/env python3
"""Makes one small file of each kind the content-type test covers, with the tools that make such
files (ImageMagick, FFmpeg, zip, the C compilers, sqlite3, the compressors) where that is cheap and
byte by byte where not, then writes each twice: correctly named and named as another kind.

    content_kinds.py DIR     writes the files and DIR/manifest.tsv:
                             <file name> TAB <agrees|disguised> TAB <the content type expected>

Importable: make_kind(kind, work_dir) returns the bytes of one file of that kind, so the bench's
Downloads-like set builds its own files of these kinds with other contents.
"""
import gzip
import bz2
import io
import lzma
import os
import sqlite3
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tool_file(cwd, out, args):
    """Runs a tool that writes `out` in cwd and returns the bytes it wrote."""
    path = os.path.join(cwd, out)
    if os.path.exists(path):
        os.remove(path)
    run(args, cwd)
    with open(path, "rb") as f:
        return f.read()


def image(cwd, ext, extra=(), seed=0, size="16x12"):
    return tool_file(cwd, "img." + ext,
                     ["convert", "-size", size, f"plasma:fractal", "-seed", str(seed), *extra,
                      "img." + ext])


def ffmpeg(cwd, ext, args, seconds=0.3):
    return tool_file(cwd, "av." + ext,
                     ["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                      f"sine=frequency=440:duration={seconds}", *args, "av." + ext])


def video(cwd, ext, args, seconds=0.2):
    return tool_file(cwd, "av." + ext,
                     ["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                      f"testsrc=size=32x24:rate=10:duration={seconds}", *args, "av." + ext])


def zip_parts(parts, stored_first=None):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        if stored_first:
            z.writestr(zipfile.ZipInfo(stored_first[0]), stored_first[1],
                       compress_type=zipfile.ZIP_STORED)
        for name, data in parts:
            z.writestr(name, data)
    return out.getvalue()


CT = '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'


def ooxml(main):
    return zip_parts([("[Content_Types].xml", CT), ("_rels/.rels", "<Relationships/>"),
                      (main, "<doc/>")])


def odf(mime):
    return zip_parts([("content.xml", "<office:document-content/>"),
                      ("META-INF/manifest.xml", "<manifest/>")], ("mimetype", mime))


def compile_c(cwd, compiler, args, out, source="int main(void){return 0;}\n"):
    with open(os.path.join(cwd, "p.c"), "w") as f:
        f.write(source)
    return tool_file(cwd, out, [compiler, *args, "p.c", "-o", out])


def ole(class_tail=b""):
    """A compound file (OLE storage) header sector with an empty directory."""
    header = bytearray(512)
    header[0:8] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIII", header, 44, 1, 0, 0, 0x1000)
    struct.pack_into("<II", header, 60, 0xFFFFFFFE, 0)
    struct.pack_into("<I", header, 68, 0xFFFFFFFE)
    header[76:80] = struct.pack("<I", 1)
    for i in range(1, 109):
        struct.pack_into("<I", header, 76 + 4 * i, 0xFFFFFFFF)
    return bytes(header) + b"\0" * 1024 + class_tail


def tar_bytes():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as t:
        data = b"hello, tar\n" * 20
        info = tarfile.TarInfo("notes.txt")
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
    return out.getvalue()


def sqlite_bytes(cwd):
    path = os.path.join(cwd, "db.sqlite")
    if os.path.exists(path):
        os.remove(path)
    con = sqlite3.connect(path)
    con.execute("create table t(a, b)")
    con.execute("insert into t values (1, 'x')")
    con.commit()
    con.close()
    with open(path, "rb") as f:
        return f.read()


def exif_jpeg(cwd):
    """A camera-style JPEG: the APP0 block of a plain JPEG replaced by an Exif APP1 block."""
    jpeg = image(cwd, "jpg")
    assert jpeg[:4] == b"\xff\xd8\xff\xe0"
    app0_len = struct.unpack(">H", jpeg[4:6])[0]
    tiff = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1) + \
        struct.pack("<HHII", 0x010F, 2, 6, 26) + struct.pack("<I", 0) + b"Camera\0\0"
    app1 = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + jpeg[4 + app0_len:]


def mod_music():
    """ProTracker module: its signature "M.K." sits at offset 1080, past the first 1024 bytes."""
    body = bytearray(b"song".ljust(20, b"\0"))
    for _ in range(31):
        body += b"sample".ljust(22, b"\0") + b"\0\0\0\x40\0\0\0\x01"
    body += bytes([1, 0x7F]) + bytes(128) + b"M.K." + bytes(1024)
    return bytes(body)


def woff():
    return b"wOFF" + b"\x00\x01\x00\x00" + struct.pack(">IHH", 44, 0, 0) + bytes(32)


def midi():
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", 4) + \
        b"\x00\xff\x2f\x00"


def pdf():
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"]
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return out


def rar():
    # RAR 5 marker block and a main archive header.
    return b"Rar!\x1a\x07\x01\x00" + bytes.fromhex("33 92 b5 e5 0a 01 05 06 00 05 01 01 80 80 00")


def cab():
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, 60, 0, 44, 0, 3, 1, 1, 0, 0, 0, 0)
    return header + struct.pack("<IHH", 0, 0, 0) + bytes(8)


def lha():
    name = b"readme.txt"
    body = b"\x00" * 0
    h = b"-lh0-" + struct.pack("<IIIBB", len(body), len(body), 0, 0x20, 0) + bytes([len(name)]) + \
        name + b"\x00\x00"
    return bytes([len(h), sum(h) & 0xFF]) + h + body + b"\x00"


def deb_package(cwd):
    root = os.path.join(cwd, "pkg")
    os.makedirs(os.path.join(root, "DEBIAN"), exist_ok=True)
    with open(os.path.join(root, "DEBIAN", "control"), "w") as f:
        f.write("Package: hello\nVersion: 1.0\nArchitecture: all\nMaintainer: A <a@b.c>\n"
                "Description: hello\n")
    return tool_file(cwd, "hello.deb", ["dpkg-deb", "--root-owner-group", "-Zxz", "-b", "pkg",
                                        "hello.deb"])


def java_class():
    """A class file: magic, version 52 (Java 8), a constant pool naming the class and Object."""
    pool = [b"\x01" + struct.pack(">H", 5) + b"Hello", b"\x07" + struct.pack(">H", 1),
            b"\x01" + struct.pack(">H", 16) + b"java/lang/Object", b"\x07" + struct.pack(">H", 3)]
    return b"\xca\xfe\xba\xbe" + struct.pack(">HHH", 0, 52, len(pool) + 1) + b"".join(pool) + \
        struct.pack(">HHHHHHH", 0x21, 2, 4, 0, 0, 0, 0)


def ar_archive(cwd):
    compile_c(cwd, "gcc", ["-c"], "p.o")
    return tool_file(cwd, "libp.a", ["ar", "rc", "libp.a", "p.o"])


def seven_zip(cwd):
    with open(os.path.join(cwd, "notes.txt"), "w") as f:
        f.write("seven\n" * 50)
    return tool_file(cwd, "a.7z", ["7z", "a", "-bd", "a.7z", "notes.txt"])


def zstd_bytes(cwd):
    with open(os.path.join(cwd, "z.txt"), "w") as f:
        f.write("zstandard\n" * 50)
    return tool_file(cwd, "z.txt.zst", ["zstd", "-q", "-f", "z.txt"])


TEXT = {
    "html": b"<!DOCTYPE html>\n<html><head><title>Invoice</title></head><body><p>Paid</p></body></html>\n",
    "svg": b'<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="5" height="5"/></svg>\n',
    "xml": b'<?xml version="1.0" encoding="UTF-8"?>\n<config><item key="a">1</item></config>\n',
    "json": b'{"name": "report", "values": [1, 2, 3], "ok": true}\n',
    "css": b"body {\n  margin: 0;\n  font-family: sans-serif;\n}\n.note { color: #333; }\n",
    "js": b"function total(items) {\n  return items.reduce((a, b) => a + b, 0);\n}\nconsole.log(total([1, 2]));\n",
    "csv": b"date,amount,payee\n2024-01-02,12.50,Shop\n2024-01-03,7.00,Cafe\n",
    "md": b"# Release notes\n\n- faster start-up\n- fewer crashes\n",
    "txt": b"Meeting notes\nBring the slides and the budget.\n",
    "sh": b"#!/bin/sh\nset -e\necho installing\ncp app /usr/local/bin/\n",
    "py": b"#!/usr/bin/env python3\nimport sys\nprint(sys.argv)\n",
    "pl": b"#!/usr/bin/perl\nuse strict;\nprint \"hello\\n\";\n",
    "ps": b"%!PS-Adobe-3.0\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (Hi) show showpage\n",
    "rtf": b"{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}}\\f0 Hello}\n",
    "ics": b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Call\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
    "vcf": b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Taro Yamada\r\nEND:VCARD\r\n",
    "c": b"#include <stdio.h>\nint main(void) { puts(\"hi\"); return 0; }\n",
}

# kind: (extension of a correctly named file, extension of its disguise, content type expected,
#        maker). The content type is what the database calls the content; a container kind whose
# database has no signature of its own (OOXML, JAR, APK) is its container's type.
KINDS = {
    "jpeg": (".jpg", ".pdf", "image/jpeg", lambda d: image(d, "jpg")),
    "jpeg-as-jpeg": (".jpeg", ".png", "image/jpeg", lambda d: image(d, "jpg", seed=2)),
    "jpeg-exif": (".jpg", ".txt", "image/jpeg", exif_jpeg),
    "png": (".png", ".jpg", "image/png", lambda d: image(d, "png")),
    "gif": (".gif", ".doc", "image/gif", lambda d: image(d, "gif")),
    "bmp": (".bmp", ".mp3", "image/bmp", lambda d: image(d, "bmp")),
    "tiff": (".tif", ".jpg", "image/tiff", lambda d: image(d, "tiff")),
    "webp": (".webp", ".avi", "image/webp", lambda d: image(d, "webp")),
    "ico": (".ico", ".zip", "image/vnd.microsoft.icon", lambda d: image(d, "ico")),
    "psd": (".psd", ".png", "image/vnd.adobe.photoshop", lambda d: image(d, "psd")),
    "ppm": (".ppm", ".gif", "image/x-portable-pixmap", lambda d: image(d, "ppm")),
    "jp2": (".jp2", ".bmp", "image/jp2", lambda d: image(d, "jp2")),
    "svg": (".svg", ".jpg", "image/svg+xml", lambda d: TEXT["svg"]),
    "wav": (".wav", ".mp3", "audio/x-wav", lambda d: ffmpeg(d, "wav", [])),
    "mp3": (".mp3", ".txt", "audio/mpeg", lambda d: ffmpeg(d, "mp3", ["-c:a", "libmp3lame"])),
    "flac": (".flac", ".wav", "audio/flac", lambda d: ffmpeg(d, "flac", [])),
    "ogg": (".ogg", ".mp3", "audio/x-vorbis+ogg", lambda d: ffmpeg(d, "ogg", ["-c:a", "libvorbis"])),
    "opus": (".opus", ".jpg", "audio/x-opus+ogg", lambda d: ffmpeg(d, "opus", ["-c:a", "libopus"])),
    "m4a": (".m4a", ".exe", "audio/mp4", lambda d: ffmpeg(d, "m4a", ["-c:a", "aac"])),
    "aiff": (".aiff", ".png", "audio/x-aiff", lambda d: ffmpeg(d, "aiff", [])),
    "wma": (".wma", ".zip", "application/vnd.ms-asf", lambda d: ffmpeg(d, "wma", ["-c:a", "wmav2"])),
    "au": (".au", ".pdf", "audio/basic", lambda d: ffmpeg(d, "au", [])),
    "midi": (".mid", ".jpg", "audio/midi", lambda d: midi()),
    "mod": (".mod", ".txt", "audio/x-mod", lambda d: mod_music()),
    "mp4": (".mp4", ".jpg", "video/mp4", lambda d: video(d, "mp4", ["-c:v", "libx264", "-pix_fmt", "yuv420p"])),
    "mkv": (".mkv", ".avi", "application/x-matroska", lambda d: video(d, "mkv", ["-c:v", "mpeg4"])),
    "webm": (".webm", ".mp4", "video/webm", lambda d: video(d, "webm", ["-c:v", "libvpx"])),
    "avi": (".avi", ".mp4", "video/x-msvideo", lambda d: video(d, "avi", ["-c:v", "mpeg4"])),
    "mov": (".mov", ".docx", "video/quicktime", lambda d: video(d, "mov", ["-c:v", "mjpeg"])),
    "flv": (".flv", ".jpg", "video/x-flv", lambda d: video(d, "flv", ["-c:v", "flv"])),
    "mpeg-ts": (".ts", ".pdf", "video/mp2t", lambda d: video(d, "ts", ["-c:v", "mpeg2video"])),
    "mpeg-ps": (".mpg", ".png", "video/mpeg", lambda d: video(d, "mpg", ["-c:v", "mpeg2video"])),
    "wmv": (".wmv", ".mp3", "application/vnd.ms-asf", lambda d: video(d, "wmv", ["-c:v", "wmv2"])),
    "zip": (".zip", ".jpg", "application/zip", lambda d: zip_parts([("a.txt", "zip " * 40)])),
    "gzip": (".gz", ".pdf", "application/gzip", lambda d: gzip.compress(b"gzip\n" * 40)),
    "bzip2": (".bz2", ".doc", "application/x-bzip", lambda d: bz2.compress(b"bzip2\n" * 40)),
    "xz": (".xz", ".jpg", "application/x-xz", lambda d: lzma.compress(b"xz\n" * 40)),
    "zstd": (".zst", ".png", "application/zstd", zstd_bytes),
    "7z": (".7z", ".pdf", "application/x-7z-compressed", seven_zip),
    "tar": (".tar", ".txt", "application/x-tar", lambda d: tar_bytes()),
    "rar": (".rar", ".jpg", "application/vnd.rar", lambda d: rar()),
    "cab": (".cab", ".doc", "application/vnd.ms-cab-compressed", lambda d: cab()),
    "lha": (".lzh", ".png", "application/x-lha", lambda d: lha()),
    "ar": (".a", ".jpg", "application/x-archive", ar_archive),
    "pdf": (".pdf", ".docx", "application/pdf", lambda d: pdf()),
    "docx": (".docx", ".pdf", "application/zip", lambda d: ooxml("word/document.xml")),
    "xlsx": (".xlsx", ".jpg", "application/zip", lambda d: ooxml("xl/workbook.xml")),
    "pptx": (".pptx", ".mp4", "application/zip", lambda d: ooxml("ppt/presentation.xml")),
    "odt": (".odt", ".pdf", "application/vnd.oasis.opendocument.text",
            lambda d: odf("application/vnd.oasis.opendocument.text")),
    "ods": (".ods", ".png", "application/vnd.oasis.opendocument.spreadsheet",
            lambda d: odf("application/vnd.oasis.opendocument.spreadsheet")),
    "epub": (".epub", ".exe", "application/epub+zip", lambda d: odf("application/epub+zip")),
    "jar": (".jar", ".jpg", "application/zip",
            lambda d: zip_parts([("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")])),
    "apk": (".apk", ".pdf", "application/zip",
            lambda d: zip_parts([("AndroidManifest.xml", b"\x03\x00\x08\x00"), ("classes.dex", b"dex\n035\0")])),
    "ole-doc": (".doc", ".jpg", "application/x-ole-storage", lambda d: ole()),
    "sqlite": (".sqlite3", ".txt", "application/vnd.sqlite3", sqlite_bytes),
    "elf-exe": ("", ".txt", "application/x-executable",
                lambda d: compile_c(d, "gcc", [], "prog")),
    "elf-object": (".o", ".png", "application/x-object", lambda d: compile_c(d, "gcc", ["-c"], "p.o")),
    "deb": (".deb", ".pdf", "application/vnd.debian.binary-package", deb_package),
    "pe-exe": (".exe", ".pdf", "application/x-ms-dos-executable",
               lambda d: compile_c(d, "x86_64-w64-mingw32-gcc-posix", [], "p.exe")),
    "pe-dll": (".dll", ".jpg", "application/x-ms-dos-executable",
               lambda d: compile_c(d, "x86_64-w64-mingw32-gcc-posix", ["-shared"], "p.dll")),
    "pe-scr": (".scr", ".docx", "application/x-ms-dos-executable",
               lambda d: compile_c(d, "x86_64-w64-mingw32-gcc-posix", ["-mwindows"], "p.exe")),
    "java-class": (".class", ".txt", "application/x-java", lambda d: java_class()),
    "ttf": (".ttf", ".exe", "font/ttf", lambda d: open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb").read(4096)),
    "woff": (".woff", ".png", "font/woff", lambda d: woff()),
}
# Text kinds: (kind, extension of its disguise, the type expected of its content).
for _kind, _disguise, _mime in [
        ("html", ".jpg", "text/html"), ("xml", ".exe", "application/xml"),
        ("json", ".png", "text"), ("css", ".pdf", "text"),
        ("js", ".docx", "text"), ("csv", ".xlsx", "text"),
        ("md", ".zip", "text"), ("txt", ".exe", "text"),
        ("sh", ".pdf", "application/x-shellscript"), ("py", ".jpg", "text/x-python3"),
        ("pl", ".png", "application/x-perl"), ("ps", ".jpg", "application/postscript"),
        ("rtf", ".exe", "application/rtf"), ("ics", ".mp3", "text/calendar"),
        ("vcf", ".zip", "text/vcard"), ("c", ".gif", "text")]:
    KINDS[_kind] = ("." + _kind, _disguise, _mime, (lambda k: lambda d: TEXT[k])(_kind))


# Kinds whose correct names stand for no type (a program without an extension): their judgement
# is unknown, never disguised. A Windows library or screen saver agrees through the table of
# families, which names the PE kinds for .dll and .scr.
NAMELESS = {"elf-exe"}


def make_kind(kind, work_dir):
    return KINDS[kind][3](work_dir)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for kind, (ext, disguise, mime, _) in KINDS.items():
            data = make_kind(kind, work)
            for name, verdict in [(kind + ext, "unknown" if kind in NAMELESS else "agrees"),
                                  (kind + "-disguised" + disguise, "disguised")]:
                with open(os.path.join(out, name), "wb") as f:
                    f.write(data)
                rows.append(f"{name}\t{verdict}\t{mime}\n")
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        f.writelines(rows)


if __name__ == "__main__":
    main()
