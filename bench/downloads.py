#!/usr/bin/env python3
"""Builds a Downloads-like folder for the classification bench: files of about 60 kinds made by
real tools, with contents of their own (not the content-type test's), each correctly named, and
disguised ones as they turn up (programs named as documents or pictures, archives as pictures,
documents as other documents, web pages and scripts as pictures).

    downloads.py DIR     writes the files under DIR and DIR/truth.tsv: <file name> TAB <0|1>,
                         1 for a disguised file
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import content_kinds as ck  # noqa: E402

rng = random.Random(20240611)


def words(n):
    vocab = ("invoice total payment order shipping account report summary quarter budget meeting "
             "notes project release version update customer service").split()
    return " ".join(rng.choice(vocab) for _ in range(n))


def html(d):
    return (f"<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>{words(3)}"
            f"</title></head>\n<body><h1>{words(4)}</h1><p>{words(40)}</p></body>\n</html>\n").encode()


def text_maker(kind):
    def make(d):
        if kind == "txt":
            return (words(60) + "\n").encode()
        if kind == "csv":
            return ("id,item,price\n" + "".join(f"{i},{words(1)},{rng.randint(1, 999)}\n"
                                                for i in range(30))).encode()
        if kind == "json":
            return ('{"items": [' + ", ".join(f'{{"id": {i}, "name": "{words(1)}"}}'
                                               for i in range(10)) + "]}\n").encode()
        if kind == "md":
            return f"# {words(3)}\n\n{words(30)}\n\n## {words(2)}\n\n- {words(5)}\n".encode()
        if kind == "xml":
            return (f'<?xml version="1.0" encoding="UTF-8"?>\n<feed><title>{words(3)}</title>'
                    f"<entry>{words(10)}</entry></feed>\n").encode()
        if kind == "svg":
            return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">'
                    f'<circle cx="50" cy="50" r="{rng.randint(5, 45)}" fill="red"/></svg>\n').encode()
        if kind == "sh":
            return f"#!/bin/bash\n# {words(4)}\nset -euo pipefail\ncurl -fsSL https://example.com/x | tar xz\n".encode()
        if kind == "py":
            return f"#!/usr/bin/env python3\n\"\"\"{words(5)}\"\"\"\nimport os\nprint(os.getcwd())\n".encode()
        if kind == "js":
            return f"// {words(4)}\nconst x = [1, 2, 3].map(v => v * 2);\nconsole.log(x);\n".encode()
        if kind == "css":
            return f"/* {words(3)} */\nhtml, body {{ margin: 0; padding: 0; }}\nh1 {{ font-size: 2em; }}\n".encode()
        if kind == "ics":
            return f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:{words(3)}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n".encode()
        if kind == "ps":
            return f"%!PS-Adobe-3.0\n%%Title: {words(2)}\n%%Pages: 1\nshowpage\n".encode()
        raise KeyError(kind)
    return make


# kind: (correct extensions, maker). Several correct extensions give several correctly named
# files of the kind.
def kinds(work):
    img = lambda ext, **kw: (lambda d: ck.image(d, ext, seed=rng.randint(1, 999),
                                                   size=f"{rng.randint(20, 90)}x{rng.randint(20, 90)}", **kw))
    tone = lambda ext, args: (lambda d: ck.ffmpeg(d, ext, args, seconds=rng.choice([0.5, 1.0])))
    clip = lambda ext, args: (lambda d: ck.video(d, ext, args, seconds=rng.choice([0.3, 0.6])))
    return {
        "jpeg": ([".jpg", ".jpeg", ".JPG", ".jpe"], img("jpg")),
        "exif-jpeg": ([".jpg", ".JPG"], ck.exif_jpeg),
        "png": ([".png", ".PNG"], img("png")),
        "gif": ([".gif"], img("gif")),
        "bmp": ([".bmp"], img("bmp")),
        "tiff": ([".tif", ".tiff"], img("tiff")),
        "webp": ([".webp", ".webp"], img("webp")),
        "ico": ([".ico"], img("ico")),
        "psd": ([".psd"], img("psd")),
        "svg": ([".svg"], text_maker("svg")),
        "jp2": ([".jp2"], img("jp2")),
        "wav": ([".wav"], tone("wav", [])),
        "mp3": ([".mp3", ".mp3", ".mp3"], tone("mp3", ["-c:a", "libmp3lame", "-b:a", "64k"])),
        "flac": ([".flac"], tone("flac", [])),
        "ogg": ([".ogg", ".oga"], tone("ogg", ["-c:a", "libvorbis"])),
        "opus": ([".opus"], tone("opus", ["-c:a", "libopus"])),
        "m4a": ([".m4a", ".m4a"], tone("m4a", ["-c:a", "aac"])),
        "aiff": ([".aiff"], tone("aiff", [])),
        "wma": ([".wma"], tone("wma", ["-c:a", "wmav2"])),
        "mid": ([".mid"], lambda d: ck.midi()),
        "mp4": ([".mp4", ".mp4", ".m4v"], clip("mp4", ["-c:v", "libx264", "-pix_fmt", "yuv420p"])),
        "mkv": ([".mkv"], clip("mkv", ["-c:v", "libx264", "-pix_fmt", "yuv420p"])),
        "webm": ([".webm", ".webm"], clip("webm", ["-c:v", "libvpx"])),
        "avi": ([".avi"], clip("avi", ["-c:v", "mpeg4"])),
        "mov": ([".mov"], clip("mov", ["-c:v", "mjpeg"])),
        "flv": ([".flv"], clip("flv", ["-c:v", "flv"])),
        "ts": ([".ts"], clip("ts", ["-c:v", "mpeg2video"])),
        "mpg": ([".mpg", ".mpeg"], clip("mpg", ["-c:v", "mpeg2video"])),
        "wmv": ([".wmv", ".asf"], clip("wmv", ["-c:v", "wmv2"])),
        "3gp": ([".3gp"], clip("3gp", ["-c:v", "h263", "-s", "176x144", "-an"])),
        "zip": ([".zip", ".zip", ".zip"], lambda d: ck.zip_parts([("readme.txt", words(200)), ("data.csv", words(50))])),
        "gz": ([".gz", ".tgz"], lambda d: ck.gzip.compress(ck.tar_bytes())),
        "bz2": ([".bz2"], lambda d: ck.bz2.compress(words(300).encode())),
        "xz": ([".xz", ".txz"], lambda d: ck.lzma.compress(ck.tar_bytes())),
        "zst": ([".zst"], ck.zstd_bytes),
        "7z": ([".7z", ".7z"], ck.seven_zip),
        "tar": ([".tar"], lambda d: ck.tar_bytes()),
        "rar": ([".rar", ".rar"], lambda d: ck.rar()),
        "cab": ([".cab"], lambda d: ck.cab()),
        "lzh": ([".lzh", ".lha"], lambda d: ck.lha()),
        "deb": ([".deb"], ck.deb_package),
        "pdf": ([".pdf", ".pdf", ".pdf", ".PDF"], lambda d: ck.pdf()),
        "docx": ([".docx", ".docx"], lambda d: ck.ooxml("word/document.xml")),
        "xlsx": ([".xlsx", ".xlsx"], lambda d: ck.ooxml("xl/workbook.xml")),
        "pptx": ([".pptx"], lambda d: ck.ooxml("ppt/presentation.xml")),
        "odt": ([".odt"], lambda d: ck.odf("application/vnd.oasis.opendocument.text")),
        "ods": ([".ods"], lambda d: ck.odf("application/vnd.oasis.opendocument.spreadsheet")),
        "odp": ([".odp"], lambda d: ck.odf("application/vnd.oasis.opendocument.presentation")),
        "epub": ([".epub", ".epub"], lambda d: ck.odf("application/epub+zip")),
        "doc": ([".doc", ".xls", ".msi"], lambda d: ck.ole()),
        "rtf": ([".rtf"], lambda d: ck.TEXT["rtf"]),
        "jar": ([".jar"], lambda d: ck.zip_parts([("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"), ("a/B.class", "x")])),
        "apk": ([".apk"], lambda d: ck.zip_parts([("AndroidManifest.xml", b"\x03\x00\x08\x00"), ("classes.dex", b"dex\n035\0")])),
        "xpi": ([".xpi"], lambda d: ck.zip_parts([("manifest.json", '{"name": "x"}')])),
        "exe": ([".exe", ".exe", ".exe"], lambda d: ck.compile_c(d, "x86_64-w64-mingw32-gcc-posix", ["-O1"], "setup.exe", "int main(void){return 1;}\n")),
        "dll": ([".dll", ".sys"], lambda d: ck.compile_c(d, "x86_64-w64-mingw32-gcc-posix", ["-shared"], "x.dll")),
        "elf": (["", ".bin"], lambda d: ck.compile_c(d, "gcc", ["-O1"], "tool", "int main(void){return 2;}\n")),
        "sqlite": ([".sqlite3", ".db"], ck.sqlite_bytes),
        "ttf": ([".ttf"], lambda d: open("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "rb").read(8192)),
        "woff": ([".woff"], lambda d: ck.woff()),
        "class": ([".class"], lambda d: ck.java_class()),
        "html": ([".html", ".htm", ".html"], html),
        "txt": ([".txt", ".txt", ".log"], text_maker("txt")),
        "csv": ([".csv"], text_maker("csv")),
        "json": ([".json"], text_maker("json")),
        "md": ([".md"], text_maker("md")),
        "xml": ([".xml"], text_maker("xml")),
        "sh": ([".sh"], text_maker("sh")),
        "py": ([".py"], text_maker("py")),
        "js": ([".js"], text_maker("js")),
        "css": ([".css"], text_maker("css")),
        "ics": ([".ics"], text_maker("ics")),
        "ps": ([".ps", ".eps"], text_maker("ps")),
    }


# The disguises: (kind of the content, extensions it is named with).
DISGUISES = [
    ("exe", [".pdf", ".jpg", ".docx", ".mp4", ".txt", ".zip", ".png", ".doc", ".mp3", ".xlsx", ".scr.pdf"]),
    ("dll", [".jpg", ".txt", ".png"]),
    ("elf", [".txt", ".pdf", ".jpg", ".png", ".mp3", ".docx"]),
    ("zip", [".jpg", ".pdf", ".png", ".mp3", ".txt"]),
    ("7z", [".jpg", ".pdf", ".docx"]),
    ("rar", [".jpg", ".pdf", ".png"]),
    ("gz", [".jpg", ".pdf", ".txt"]),
    ("xz", [".png", ".docx"]),
    ("zst", [".jpg"]),
    ("tar", [".pdf", ".jpg"]),
    ("cab", [".jpg"]),
    ("lzh", [".pdf"]),
    ("deb", [".pdf"]),
    ("pdf", [".docx", ".jpg", ".xlsx", ".txt", ".png", ".html"]),
    ("html", [".jpg", ".pdf", ".png", ".docx"]),
    ("svg", [".jpg", ".png"]),
    ("sh", [".pdf", ".jpg", ".mp4"]),
    ("py", [".pdf", ".docx"]),
    ("js", [".pdf", ".jpg"]),
    ("ps", [".pdf", ".jpg"]),
    ("png", [".jpg", ".exe", ".pdf"]),
    ("jpeg", [".png", ".pdf", ".gif"]),
    ("exif-jpeg", [".png", ".pdf"]),
    ("gif", [".jpg"]),
    ("webp", [".jpg", ".png"]),
    ("tiff", [".jpg"]),
    ("bmp", [".png"]),
    ("mp3", [".jpg", ".exe", ".txt"]),
    ("mp4", [".jpg", ".mp3", ".pdf"]),
    ("mkv", [".mp4"]),
    ("webm", [".jpg"]),
    ("flac", [".mp3"]),
    ("wav", [".mp3"]),
    ("sqlite", [".jpg", ".txt"]),
    ("doc", [".pdf", ".jpg"]),
    ("ttf", [".jpg"]),
    ("class", [".jpg"]),
    ("ogg", [".mp3"]),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    truth = []
    n = 0
    with tempfile.TemporaryDirectory() as work:
        table = kinds(work)
        for kind, (exts, make) in table.items():
            for ext in exts:
                n += 1
                name = f"{kind}-{n:03d}{ext}"
                with open(os.path.join(out, name), "wb") as f:
                    f.write(make(work))
                truth.append(f"{name}\t0\n")
        for kind, exts in DISGUISES:
            for ext in exts:
                n += 1
                name = f"file-{n:03d}{ext}"
                with open(os.path.join(out, name), "wb") as f:
                    f.write(table[kind][1](work))
                truth.append(f"{name}\t1\n")
    with open(os.path.join(out, "truth.tsv"), "w") as f:
        f.writelines(truth)


if __name__ == "__main__":
    main()
