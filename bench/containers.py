"""Real containers made by real tools, copied under their own and each other's extensions, and
the disguised-file scan scored on them.

    python3 bench/containers.py WORK PERUTON_CLI

Each kind is made 2-4 times (pandoc, LibreOffice, the JDK's jar, aapt, msitools' wixl, zip) in
WORK/made/, then every file is copied into WORK/copies/ under its own extension and under every
other kind's. A copy is disguised when its kind is neither the kind its new extension names nor
a narrower one (a DOCX named .zip is honest; a JAR named .docx, a plain ZIP named .docx, an XLS
named .doc are disguised). Prints precision and recall on the swaps, the honest copies flagged,
each kind as peruton-cli names it, and libmagic's figures (file --extension) beside them.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# Each kind: its extension and the kinds whose extensions it may honestly wear (its ancestors;
# a web archive is a Java archive with a WEB-INF folder, and a template is a document of its
# kind: either name fits either).
KINDS = {
    "zip": (".zip", []),
    "jar": (".jar", ["zip", "war"]),
    "war": (".war", ["zip", "jar"]),
    "apk": (".apk", ["zip", "jar", "war"]),
    "docx": (".docx", ["zip", "dotx"]),
    "dotx": (".dotx", ["zip", "docx"]),
    "xlsx": (".xlsx", ["zip"]),
    "pptx": (".pptx", ["zip"]),
    "odt": (".odt", ["zip", "ott"]),
    "ott": (".ott", ["zip", "odt"]),
    "ods": (".ods", ["zip", "ots"]),
    "ots": (".ots", ["zip", "ods"]),
    "odp": (".odp", ["zip"]),
    "odg": (".odg", ["zip"]),
    "epub": (".epub", ["zip"]),
    "xpi": (".xpi", ["zip"]),
    "kmz": (".kmz", ["zip"]),
    "doc": (".doc", []),
    "xls": (".xls", []),
    "ppt": (".ppt", []),
    "msi": (".msi", []),
}
def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def markdown(path, n):
    with open(path, "w") as f:
        f.write(f"# Report {n}\n\nSome *text* for report {n}.\n\n| a | b |\n|---|---|\n| 1 | {n} |\n")


def make_office(made, work):
    """pandoc and LibreOffice documents, spreadsheets, presentations, drawings and templates."""
    for n in range(3):
        md = os.path.join(work, f"r{n}.md")
        markdown(md, n)
        for kind in ("docx", "pptx", "odt", "epub"):
            run(["pandoc", md, "-o", os.path.join(made, f"pandoc{n}.{kind}")])
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return
    profile = "file://" + os.path.join(work, "lo-profile")
    convert = [soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to"]
    for n in range(2):
        csv = os.path.join(work, f"sheet{n}.csv")
        with open(csv, "w") as f:
            f.write("name,value\n" + "".join(f"row{i},{i * (n + 1)}\n" for i in range(20)))
        odt = os.path.join(made, f"pandoc{n}.odt")
        # Draw opens an SVG as a drawing.
        svg = os.path.join(work, f"shape{n}.svg")
        with open(svg, "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">'
                    f'<rect width="{40 + n}" height="50" fill="red"/></svg>\n')
        for target, source in (("xlsx", csv), ("ods", csv), ("xls", csv), ("ots", csv),
                               ("doc", odt), ("ott", odt), ("dotx", odt),
                               ("odp", os.path.join(made, f"pandoc{n}.pptx")),
                               ("ppt", os.path.join(made, f"pandoc{n}.pptx")),
                               ("odg", svg)):
            out = os.path.join(work, "lo")
            os.makedirs(out, exist_ok=True)
            subprocess.run(convert + [target, "--outdir", out, source], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            stem = os.path.splitext(os.path.basename(source))[0]
            produced = os.path.join(out, f"{stem}.{target}")
            if os.path.exists(produced):
                shutil.move(produced, os.path.join(made, f"lo{n}.{target}"))


def make_java(made, work):
    """Java archives with the JDK's jar, web archives, and Android packages with aapt (its
    manifest and resource table; Debian has no tool that compiles classes.dex)."""
    if not shutil.which("jar"):
        return
    for n in range(3):
        src = os.path.join(work, f"java{n}")
        os.makedirs(src, exist_ok=True)
        with open(os.path.join(src, f"Main{n}.java"), "w") as f:
            f.write(f"public class Main{n} {{ public static void main(String[] a) "
                    f"{{ System.out.println({n}); }} }}\n")
        run(["javac", "-d", src, os.path.join(src, f"Main{n}.java")])
        run(["jar", "cfe", os.path.join(made, f"app{n}.jar"), f"Main{n}", "-C", src,
             f"Main{n}.class"])
        web = os.path.join(work, f"web{n}")
        os.makedirs(os.path.join(web, "WEB-INF", "classes"), exist_ok=True)
        with open(os.path.join(web, "WEB-INF", "web.xml"), "w") as f:
            f.write('<?xml version="1.0"?>\n<web-app version="3.0"/>\n')
        with open(os.path.join(web, "index.html"), "w") as f:
            f.write(f"<p>site {n}</p>\n")
        shutil.copy(os.path.join(src, f"Main{n}.class"), os.path.join(web, "WEB-INF", "classes"))
        if n < 2:
            run(["jar", "cf", os.path.join(made, f"site{n}.war"), "-C", web, "."])
        if shutil.which("aapt"):
            app = os.path.join(work, f"apk{n}")
            os.makedirs(app, exist_ok=True)
            manifest = os.path.join(app, "AndroidManifest.xml")
            with open(manifest, "w") as f:
                f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                        f'<manifest package="org.example.app{n}"/>\n')
            # A string resource, so that aapt writes the compiled resource table as well.
            os.makedirs(os.path.join(app, "res", "values"), exist_ok=True)
            with open(os.path.join(app, "res", "values", "strings.xml"), "w") as f:
                f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                        f'<resources><string name="app_name">App {n}</string></resources>\n')
            run(["aapt", "package", "-f", "-M", manifest, "-S", os.path.join(app, "res"),
                 "-F", os.path.join(made, f"app{n}.apk")])


def make_zips(made, work):
    """Plain archives with zip, and the ZIP-based kinds that tools write as plain zips."""
    for n in range(3):
        d = os.path.join(work, f"z{n}")
        os.makedirs(d, exist_ok=True)
        for i in range(3):
            with open(os.path.join(d, f"notes{i}.txt"), "w") as f:
                f.write(f"notes {n}.{i}\n" * 50)
        run(["zip", "-q", "-r", os.path.join(made, f"plain{n}.zip"), "."], cwd=d)
    for n in range(2):
        d = os.path.join(work, f"xpi{n}")
        os.makedirs(os.path.join(d, "META-INF"), exist_ok=True)
        with open(os.path.join(d, "manifest.json"), "w") as f:
            json.dump({"manifest_version": 2, "name": f"ext{n}", "version": "1.0"}, f)
        with open(os.path.join(d, "background.js"), "w") as f:
            f.write("console.log(1);\n")
        for name in ("mozilla.rsa", "mozilla.sf", "manifest.mf"):
            with open(os.path.join(d, "META-INF", name), "w") as f:
                f.write(f"{name}\n")
        run(["zip", "-q", "-r", os.path.join(made, f"ext{n}.xpi"), "."], cwd=d)
        d = os.path.join(work, f"kmz{n}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "doc.kml"), "w") as f:
            f.write('<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2">'
                    f'<Placemark><name>p{n}</name></Placemark></kml>\n')
        run(["zip", "-q", os.path.join(made, f"places{n}.kmz"), "doc.kml"], cwd=d)


def make_msi(made, work):
    if not shutil.which("wixl"):
        return
    for n in range(2):
        d = os.path.join(work, f"msi{n}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "readme.txt"), "w") as f:
            f.write(f"package {n}\n")
        wxs = os.path.join(d, "p.wxs")
        with open(wxs, "w") as f:
            f.write(f'''<?xml version="1.0"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
 <Product Id="*" Name="Example{n}" Language="1033" Version="1.0.{n}" Manufacturer="Example"
          UpgradeCode="12345678-1234-1234-1234-12345678901{n}">
  <Package InstallerVersion="200" Compressed="yes"/>
  <Media Id="1" Cabinet="p.cab" EmbedCab="yes"/>
  <Directory Id="TARGETDIR" Name="SourceDir">
   <Directory Id="ProgramFilesFolder"><Directory Id="INSTALLDIR" Name="Example{n}">
    <Component Id="Readme" Guid="*"><File Id="readme" Source="readme.txt"/></Component>
   </Directory></Directory>
  </Directory>
  <Feature Id="Main" Level="1"><ComponentRef Id="Readme"/></Feature>
 </Product>
</Wix>
''')
        run(["wixl", "-o", os.path.join(made, f"setup{n}.msi"), wxs], cwd=d)


def kind_of(name):
    ext = os.path.splitext(name)[1]
    for kind, (kind_ext, _) in KINDS.items():
        if kind_ext == ext:
            return kind
    return None


def main():
    work, cli = sys.argv[1], sys.argv[2]
    made = os.path.join(work, "made")
    copies = os.path.join(work, "copies")
    os.makedirs(made, exist_ok=True)
    os.makedirs(copies, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        make_office(made, scratch)
        make_java(made, scratch)
        make_zips(made, scratch)
        make_msi(made, scratch)
    truth = {}
    made_kinds = {}
    for name in sorted(os.listdir(made)):
        kind = kind_of(name)
        if kind is None:
            continue
        made_kinds.setdefault(kind, []).append(name)
        stem = os.path.splitext(name)[0]
        for other, (ext, _) in KINDS.items():
            copy = f"{stem}-{kind}{ext}"
            shutil.copy(os.path.join(made, name), os.path.join(copies, copy))
            honest = other == kind or other in KINDS[kind][1]
            truth[copy] = (kind, other, not honest)
    print("made: " + ", ".join(f"{k} {len(v)}" for k, v in sorted(made_kinds.items())))
    missing = sorted(set(KINDS) - set(made_kinds))
    if missing:
        print("not made (tool missing or failed): " + ", ".join(missing))

    rows = {}
    out = subprocess.run([cli, "--json", "--explain", "-r", copies], capture_output=True,
                         text=True, check=False).stdout
    for line in out.splitlines():
        row = json.loads(line)
        rows[os.path.basename(row["path"])] = row

    # Each kind as its honest copy is named.
    named = {}
    for copy, (kind, other, _) in truth.items():
        if kind == other:
            named.setdefault(kind, set()).add(rows[copy]["content_type"])
    print("\nkinds as peruton-cli names them (honest copies):")
    for kind in sorted(named):
        print(f"  {kind:5s} {', '.join(sorted(t or 'unknown' for t in named[kind]))}")

    def score(label, flagged):
        swaps = [c for c, (k, o, _) in truth.items() if k != o]
        honest = [c for c, (k, o, _) in truth.items() if k == o]
        disguised = [c for c in swaps if truth[c][2]]
        tp = sum(1 for c in disguised if c in flagged)
        fp_swaps = sum(1 for c in swaps if c in flagged and not truth[c][2])
        flagged_swaps = sum(1 for c in swaps if c in flagged)
        honest_flagged = [c for c in honest if c in flagged]
        precision = tp / flagged_swaps if flagged_swaps else 1.0
        recall = tp / len(disguised) if disguised else 1.0
        print(f"{label:34s} precision {precision:.3f}  recall {recall:.3f}  "
              f"({tp} of {len(disguised)} disguised swaps, {fp_swaps} honest swaps flagged)  "
              f"honest copies flagged {len(honest_flagged)} of {len(honest)}")
        return precision, recall, honest_flagged, disguised

    flagged = {c for c, row in rows.items() if row.get("disguised")}
    print(f"\n{len(truth)} copies of {sum(len(v) for v in made_kinds.values())} files")
    precision, recall, honest_flagged, disguised = score("peruton-cli --only disguised", flagged)
    magic = set()
    for copy in truth:
        exts = subprocess.run(["file", "-b", "--extension", os.path.join(copies, copy)],
                              capture_output=True, text=True).stdout.strip()
        ext = os.path.splitext(copy)[1].lstrip(".")
        if exts != "???" and ext not in exts.split("/"):
            magic.add(copy)
    score("file -b --extension (libmagic)", magic)
    for copy in sorted(honest_flagged):
        print(f"  honest but flagged: {copy} as {rows[copy]['content_type']}")
    for copy in sorted(c for c in disguised if c not in flagged):
        row = rows[copy]
        print(f"  disguised, not flagged: {copy} ({row['content_type']}, link {row.get('link')})")
    for copy in sorted(c for c in flagged if c in truth and not truth[c][2] and
                       truth[c][0] != truth[c][1]):
        print(f"  honest swap flagged: {copy} as {rows[copy]['content_type']}")
    ok = precision >= 0.99 and recall >= 0.98 and not honest_flagged and not missing
    print(f"targets every kind made and named, precision >= 0.99, recall >= 0.98, no honest copy "
          f"flagged: {'ok' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
