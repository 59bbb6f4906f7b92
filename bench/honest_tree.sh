#!/usr/bin/env bash
# The disguised-file scan over honest trees, where every file is named by the package that put it
# there: /usr and /etc of this machine; an npm project's node_modules with a few large packages
# installed from the npm registry; the files of 300 Debian packages picked from the archive by a
# fixed seed (apt-get download, dpkg-deb -x), none of them tuned on; and a clone's .git folder
# (pack files and their indexes). For each tree: the files, the files `peruton-cli --only
# disguised` flags, counted per (name pattern, content type) pair, the files `file -b
# --extension` (libmagic) flags on the same files (those whose extension is not among the ones
# libmagic lists for their content), and every file reported with data after its format's end.
# Targets: at most 1 in 5,000 files flagged in each tree and fewer than libmagic; trailing data
# on at most 1 in 5,000.
#   bench/honest_tree.sh [NODE_MODULES_PARENT]   (an existing npm project folder to reuse)
#   PERUTON_DEB_SEED (default 35) picks the packages; PERUTON_DEB_COUNT (default 300) how many.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages
peruton_build build "${PERUTON_PLAIN_OPTIONS[@]}"
cli=$(pwd)/build/bin/peruton-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=${1:-}
if [ -z "$project" ]; then
  project=$work/project
  mkdir -p "$project"
  (cd "$project" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --loglevel=error typescript webpack eslint @babel/core \
      esbuild sharp lodash rxjs prettier three >/dev/null)
fi

# The packages: every name the archive lists, a fixed sample of them, each under 40 MB.
debs=$work/debs
mkdir -p "$debs/files"
python3 - "${PERUTON_DEB_SEED:-35}" "${PERUTON_DEB_COUNT:-300}" > "$work/picked" <<'PY'
import random, subprocess, sys
seed, count = int(sys.argv[1]), int(sys.argv[2])
names = sorted(set(subprocess.run(["apt-cache", "pkgnames"], capture_output=True, text=True,
                                  check=True).stdout.split()))
random.Random(seed).shuffle(names)
picked = 0
for name in names:
    show = subprocess.run(["apt-cache", "show", "--no-all-versions", name], capture_output=True,
                          text=True).stdout
    sizes = [int(l.split()[1]) for l in show.splitlines() if l.startswith("Size: ")]
    if not sizes or sizes[0] > 40 << 20:
        continue
    print(name)
    picked += 1
    if picked == count:
        break
PY
(cd "$debs" && xargs -a "$work/picked" -n 20 apt-get download -q >/dev/null 2>&1 || true)
for deb in "$debs"/*.deb; do
  dpkg-deb -x "$deb" "$debs/files/$(basename "$deb" .deb)" 2>/dev/null || true
done
echo "Debian packages: $(ls "$debs"/*.deb | wc -l) of $(wc -l < "$work/picked") picked (seed ${PERUTON_DEB_SEED:-35})"

# A clone's .git, packed as a clone leaves it.
git clone -q --no-local . "$work/clone"
git -C "$work/clone" gc -q

python3 - "$cli" "$project/node_modules" "$debs/files" "$work/clone/.git" <<'PY'
import collections, json, os, subprocess, sys

cli, node_modules, debs, dotgit = sys.argv[1:5]


def files_of(roots):
    out = []
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path):  # regular files, through links too
                    out.append(path)
    return out


def pattern(name):
    stem, ext = os.path.splitext(name)
    return ext.lower() if ext and stem else name


def libmagic_flags(paths):
    flagged = []
    for start in range(0, len(paths), 2000):
        chunk = paths[start:start + 2000]
        lines = subprocess.run(["file", "-N", "-b", "--extension", "-f", "-"],
                               input="\n".join(chunk) + "\n", capture_output=True,
                               text=True, errors="replace").stdout.splitlines()
        for path, exts in zip(chunk, lines):
            ext = os.path.splitext(os.path.basename(path))[1].lower().lstrip(".")
            if exts.strip() != "???" and ext and ext not in exts.strip().split("/"):
                flagged.append(path)
    return flagged


ok = True
trees = (("/usr and /etc", ["/usr", "/etc"]), ("node_modules", [node_modules]),
         ("Debian packages", [debs]), ("a clone's .git", [dotgit]))
for label, roots in trees:
    paths = [p for p in files_of(roots) if "\n" not in p]
    listing = "\0".join(paths) + "\0"
    run = subprocess.run([cli, "--files0-from=-", "--json", "--only", "disguised,trailing"],
                         input=listing.encode(), capture_output=True)
    found = [json.loads(line) for line in run.stdout.decode(errors="replace").splitlines()]
    rows = [r for r in found if r.get("disguised")]
    trailing = [r for r in found if r.get("trailing")]
    pairs = collections.Counter((pattern(r["name"]), r["content_type"]) for r in rows)
    magic = libmagic_flags(paths)
    limit = len(paths) / 5000
    passed = len(rows) <= limit and (len(rows) < len(magic) or not rows)
    passed_trailing = len(trailing) <= limit
    ok &= passed and passed_trailing
    print(f"{label}: {len(paths)} files; peruton-cli --only disguised flags {len(rows)} "
          f"(1 in {len(paths) // max(len(rows), 1)}), file -b --extension flags {len(magic)} "
          f"(1 in {len(paths) // max(len(magic), 1)}); target at most {limit:.1f} and fewer "
          f"than libmagic: {'ok' if passed else 'MISSED'}")
    for (name, content), n in pairs.most_common():
        print(f"  {n:5d}  {name}  {content}")
    print(f"  trailing data on {len(trailing)} (target at most {limit:.1f}): "
          f"{'ok' if passed_trailing else 'MISSED'}")
    for r in trailing:
        t = r["trailing"]
        print(f"    {r['path']}: {t['size']} bytes at {t['offset']} after {t['format']}, "
              f"{t['content_type']}")
    magic_pairs = collections.Counter(pattern(os.path.basename(p)) for p in magic)
    print("  libmagic, by name pattern: " +
          ", ".join(f"{name} {n}" for name, n in magic_pairs.most_common(12)))
sys.exit(0 if ok else 1)
PY
